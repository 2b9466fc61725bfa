// The controls' property pages: placeholder pages of the framework (one static text) that edit
// no property.
#pragma once

#include "pixomer/ControlFramework.h"

namespace pixomer
{
/// The composite control's page (dialog 200, caption string 16).
ComPtr<IUnknown> CreateCompositePropPage();
/// The text-image control's page (dialog 201, caption string 17).
ComPtr<IUnknown> CreateTextImagePropPage();
} // namespace pixomer
