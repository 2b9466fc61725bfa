// The stored form of vector pictures in the job database and the auxiliary store.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/engine/IGraphic.h"

#include <QByteArray>

/// The stream form of a vector picture; empty for none or a failed save.
QByteArray SaveVectorToStream(jvxImage::IGraphic* picture);
/// A vector picture of its stream form; null when it does not load. No engine object:
/// CMyException E_CANNOT_CREATE_BITMAP.
ComPtr<jvxImage::IGraphic> LoadVectorFromStream(const QByteArray& bytes);
