// The elements the design editor inserts (texts, barcodes, holes, ...): the engine's design
// elements with their kind (the insert tool's number) and properties, and the pictures the
// editor renders for them.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/engine/IComposite.h"
#include "platform/engine/IDesignElement.h"

#include <QImage>
#include <QPainter>
#include <QString>

/// A new element of the insert tool's kind, prepared for its dialog (text: the face "Times New
/// Roman" at scale 0.85; holes and labeled images: fill mode 1, fit), or null for a tool without
/// a factory. Its contents come from the dialog.
ComPtr<jvxImage::IDesignElement> MakeDesignElement(int tool);
QString ElementProperty(jvxImage::IDesignElement* element, const QString& name);
void SetElementProperty(jvxImage::IDesignElement* element, const QString& name, const QString& value);
/// Takes the property away (the element answers its default again).
void RemoveElementProperty(jvxImage::IDesignElement* element, const QString& name);
/// The same three by a property name in ASCII ("text", "fill").
QString ElementProperty(jvxImage::IDesignElement* element, const char* name);
void SetElementProperty(jvxImage::IDesignElement* element, const char* name, const QString& value);
void RemoveElementProperty(jvxImage::IDesignElement* element, const char* name);
LONG ElementKindOf(IUnknown* element);
/// Draws a text element's characters into (0, 0) - `size` of the painter, as its picture shows
/// them; on a PDF or a printer they stay characters.
void DrawDesignElementText(QPainter& painter, jvxImage::IDesignElement* element, QSize size);
/// The picture of the element at `size` pixels.
QImage RenderDesignElementPicture(jvxImage::IDesignElement* element, QSize size);
/// Gives every design element of the layout that has no picture one, drawn for its frame.
void RenderDesignElements(jvxImage::IComposite* layout);
