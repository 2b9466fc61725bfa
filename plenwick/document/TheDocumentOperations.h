// Helpers for the includers of TheDocumentOperations.def: each keeps its argument for the table
// lines of some kinds and drops it for the others.
#pragma once

/// The argument for operations that every back end implements (kinds pure and pure_own).
#define PW_DOC_IF_PURE(kind, ...) PW_DOC_IF_PURE_##kind(__VA_ARGS__)
/// The argument for operations that CTheDocumentImpl answers itself (kinds base and base_own).
#define PW_DOC_IF_BASE(kind, ...) PW_DOC_IF_BASE_##kind(__VA_ARGS__)
/// The argument for operations whose facade body is a plain forwarder (kinds pure and base).
#define PW_DOC_IF_FORWARDED(kind, ...) PW_DOC_IF_FORWARDED_##kind(__VA_ARGS__)

#define PW_DOC_IF_PURE_pure(...) __VA_ARGS__
#define PW_DOC_IF_PURE_pure_own(...) __VA_ARGS__
#define PW_DOC_IF_PURE_base(...)
#define PW_DOC_IF_PURE_base_own(...)

#define PW_DOC_IF_BASE_pure(...)
#define PW_DOC_IF_BASE_pure_own(...)
#define PW_DOC_IF_BASE_base(...) __VA_ARGS__
#define PW_DOC_IF_BASE_base_own(...) __VA_ARGS__

#define PW_DOC_IF_FORWARDED_pure(...) __VA_ARGS__
#define PW_DOC_IF_FORWARDED_base(...) __VA_ARGS__
#define PW_DOC_IF_FORWARDED_pure_own(...)
#define PW_DOC_IF_FORWARDED_base_own(...)
