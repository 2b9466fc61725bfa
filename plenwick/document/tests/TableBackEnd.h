// A back end written from the operation table alone: every operation that a back end must
// answer is overridden (and throws std::logic_error with its name), except the one named by
// PW_LEFT_OUT_<Name>, defined as "~, 1" before the include. The class is named
// PW_TABLE_BACK_END. No include guard: a source may include it more than once.
#include "plenwick/document/TheDocumentImpl.h"

#include <stdexcept>

#ifndef PW_TABLE_BACK_END_HELPERS
#define PW_TABLE_BACK_END_HELPERS
// PW_TABLE_LEFT_OUT(Name) is 1 when PW_LEFT_OUT_<Name> is "~, 1", else 0.
#define PW_TABLE_SECOND(a, b, ...) b
#define PW_TABLE_SECOND_OF(...) PW_TABLE_SECOND(__VA_ARGS__)
#define PW_TABLE_LEFT_OUT(name) PW_TABLE_SECOND_OF(PW_LEFT_OUT_##name, 0, ~)
#define PW_TABLE_JOIN_(a, b) a##b
#define PW_TABLE_JOIN(a, b) PW_TABLE_JOIN_(a, b)
#define PW_TABLE_KEEP_0(...) __VA_ARGS__
#define PW_TABLE_KEEP_1(...)
#define PW_TABLE_IF_KEPT(name, ...) PW_TABLE_JOIN(PW_TABLE_KEEP_, PW_TABLE_LEFT_OUT(name))(__VA_ARGS__)

template <class... Parameters> void TableBackEndIgnore(const Parameters&...) {}
#endif

class PW_TABLE_BACK_END : public CTheDocumentImpl
{
public:
    PW_TABLE_BACK_END() : CTheDocumentImpl(nullptr) {}

#define PW_DOC_OP(topic, kind, result, name, params, args, qualifier)                                        \
    PW_DOC_IF_PURE(kind, PW_TABLE_IF_KEPT(                                                                   \
                             name, result name params qualifier override {                                   \
                                 TableBackEndIgnore args;                                                    \
                                 throw std::logic_error(#name);                                              \
                             }))
#include "plenwick/document/TheDocumentOperations.def"
};
