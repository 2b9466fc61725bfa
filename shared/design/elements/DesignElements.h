// The elements the design editor inserts (texts, barcodes, holes, ...): the engine's design
// elements with their kind (the insert tool's number) and properties, and the pictures the
// editor renders for them.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/engine/IComposite.h"
#include "platform/engine/IDesignElement.h"

#include <QImage>
#include <QString>

/// A new element of the insert tool's kind with the kind's starting properties (text: the face
/// "Times New Roman" at scale 0.85; hole: fill mode 1, fit; barcodes: Code 128 and QR code),
/// or null for a tool without a factory.
ComPtr<jvxImage::IDesignElement> MakeDesignElement(int tool);
QString ElementProperty(jvxImage::IDesignElement* element, const QString& name);
void SetElementProperty(jvxImage::IDesignElement* element, const QString& name, const QString& value);
LONG ElementKindOf(IUnknown* element);
/// The picture of the element at `size` pixels.
QImage RenderDesignElementPicture(jvxImage::IDesignElement* element, QSize size);
/// Gives every design element of the layout that has no picture one, drawn for its frame.
void RenderDesignElements(jvxImage::IComposite* layout);
