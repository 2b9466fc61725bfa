// Helpers for the includers of TheDocumentOperations.def: each keeps its argument for the table
// lines of some kinds and drops it for the others.
#pragma once

/// The argument for operations that every back end implements (kinds pure, pure_own and record).
#define PW_DOC_IF_PURE(kind, ...) PW_DOC_IF_PURE_##kind(__VA_ARGS__)
/// The argument for operations that each back end writes itself (kinds pure and pure_own): the
/// job-file and database back ends have the operations of kind record from their base.
#define PW_DOC_IF_OWN(kind, ...) PW_DOC_IF_OWN_##kind(__VA_ARGS__)
/// The argument for operations answered from the image's record (kind record).
#define PW_DOC_IF_RECORD(kind, ...) PW_DOC_IF_RECORD_##kind(__VA_ARGS__)
/// The argument for operations that CTheDocumentImpl answers itself (kinds base and base_own).
#define PW_DOC_IF_BASE(kind, ...) PW_DOC_IF_BASE_##kind(__VA_ARGS__)
/// The argument for operations whose facade body is a plain forwarder (kinds pure, record and
/// base).
#define PW_DOC_IF_FORWARDED(kind, ...) PW_DOC_IF_FORWARDED_##kind(__VA_ARGS__)

#define PW_DOC_IF_PURE_pure(...) __VA_ARGS__
#define PW_DOC_IF_PURE_pure_own(...) __VA_ARGS__
#define PW_DOC_IF_PURE_record(...) __VA_ARGS__
#define PW_DOC_IF_PURE_base(...)
#define PW_DOC_IF_PURE_base_own(...)

#define PW_DOC_IF_OWN_pure(...) __VA_ARGS__
#define PW_DOC_IF_OWN_pure_own(...) __VA_ARGS__
#define PW_DOC_IF_OWN_record(...)
#define PW_DOC_IF_OWN_base(...)
#define PW_DOC_IF_OWN_base_own(...)

#define PW_DOC_IF_RECORD_pure(...)
#define PW_DOC_IF_RECORD_pure_own(...)
#define PW_DOC_IF_RECORD_record(...) __VA_ARGS__
#define PW_DOC_IF_RECORD_base(...)
#define PW_DOC_IF_RECORD_base_own(...)

#define PW_DOC_IF_BASE_pure(...)
#define PW_DOC_IF_BASE_pure_own(...)
#define PW_DOC_IF_BASE_record(...)
#define PW_DOC_IF_BASE_base(...) __VA_ARGS__
#define PW_DOC_IF_BASE_base_own(...) __VA_ARGS__

#define PW_DOC_IF_FORWARDED_pure(...) __VA_ARGS__
#define PW_DOC_IF_FORWARDED_base(...) __VA_ARGS__
#define PW_DOC_IF_FORWARDED_record(...) __VA_ARGS__
#define PW_DOC_IF_FORWARDED_pure_own(...)
#define PW_DOC_IF_FORWARDED_base_own(...)
