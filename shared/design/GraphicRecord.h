// The stream record of one stored graphic, which the job file keeps per graphic and whose MD5
// digest is a graphic's content key.
#pragma once

#include "platform/storage/Interfaces.h"
#include "shared/design/GraphicValue.h"

// Record layout, little-endian:
//   0  schema: 0x0100 without a mask bitmap, 0x0200 with one          (2)
//   2  kind: 1 bitmap, 2 vector picture                               (4)
//   6  mask colour 0x00BBGGRR, -1 none                                (4)
//  10  schema 0x0200 only: the mask bitmap's stream form, after
//      stream options (0, 0); it carries no length of its own         (variable)
//      then the payload of the kind:
//      kind 1: schema 0x0100 (2), length L1 (4), the reduced copy's stream form after stream
//              options (1, 0) (L1), length L2 (4), the full bitmap's stream form after stream
//              options (1, 0) (L2; 0 when the full bitmap is left out); a kind-1 value without
//              a bitmap has L1 = L2 = 0
//      kind 2: schema 0x0100 (2), length L (4), the picture's stream form (L; 0 without one)
// Each length is written as 0 first and filled in once its data is written.
inline constexpr WORD kGraphicRecordSchema = 0x0100;
inline constexpr WORD kGraphicRecordSchemaWithMask = 0x0200;
inline constexpr WORD kGraphicPayloadSchema = 0x0100;

/// Writes the record of `value` at the stream's position and leaves the position after it.
/// `reduce` makes the reduced copy of a bitmap (none stored when it is empty or gives null);
/// `includeFull` false leaves the full bitmap out (L2 = 0). Kind 0 throws _com_error
/// (E_INVALIDARG) before anything is written; stream and engine failures throw _com_error
/// with their HRESULT, and a part longer than 4 GiB throws STG_E_MEDIUMFULL.
void WriteGraphicRecord(IStream* stream, const GraphicValue& value, const ReducedCopyMaker& reduce,
                        bool includeFull);

/// Writes the payload of a bitmap at the stream's position: schema 0x0100, then the length and
/// stream form of `reduced` and of `full`, each after stream options (`extra`, 0); a null
/// bitmap gives length 0. The masks of the job file store their bitmaps in this form.
/// Failures as WriteGraphicRecord.
void WriteBitmapPayload(IStream* stream, jvxImage::IBitmap* reduced, jvxImage::IBitmap* full, LONG extra);

/// The MD5 digest of the record of `value` written with the full bitmap, whatever key the
/// value holds. Kind 0 gives a zero key. Failures as WriteGraphicRecord.
GraphicContentKey GraphicRecordDigest(const GraphicValue& value, const ReducedCopyMaker& reduce);
