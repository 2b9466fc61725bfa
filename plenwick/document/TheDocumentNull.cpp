// CTheDocumentNull: the fixed answers, one per operation of the table.
#include "plenwick/document/TheDocumentNull.h"

#include <type_traits>

namespace
{
/// Marks the parameters of an answer as used.
template <class... Parameters> void Ignore(const Parameters&...) {}

/// The answer of an operation by its result type: the empty value, nothing for void.
template <class Result> struct NullAnswer
{
    static Result Get(const DetailsSetup&)
    {
        if constexpr (!std::is_void_v<Result>)
            return Result{};
    }
};

/// GetDetailsSetup answers with the back end's own setup.
template <> struct NullAnswer<const DetailsSetup&>
{
    static const DetailsSetup& Get(const DetailsSetup& setup) { return setup; }
};
} // namespace

#define PW_DOC_OP(topic, kind, result, name, params, args, qualifier)                                        \
    PW_DOC_IF_PURE(                                                                                          \
        kind, result CTheDocumentNull::name params qualifier {                                               \
            Ignore args;                                                                                     \
            return NullAnswer<result>::Get(m_detailsSetup);                                                  \
        })
#include "plenwick/document/TheDocumentOperations.def"
