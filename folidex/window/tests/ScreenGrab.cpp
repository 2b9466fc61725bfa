/*
 * Copies a rectangle of the X root window into a byte vector, row by row from the top, over a
 * display connection that lasts for one call, so each return after the opening closes it.
 */
#include "folidex/window/tests/ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

bool GrabScreen(int x, int y, int width, int height, std::vector<uint8_t>& rgb)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, unsigned(width), unsigned(height),
                              AllPlanes, ZPixmap);
    if (!image)
    {
        XCloseDisplay(display);
        return false;
    }
    rgb.resize(size_t(width) * size_t(height) * 3);
    size_t at = 0;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
        {
            const unsigned long pixel = XGetPixel(image, column, row);
            // The shifts fit masks of 0xff0000, 0xff00 and 0xff: pixel 0x336699 gives the bytes
            // 0x33, 0x66, 0x99.
            rgb[at++] = uint8_t((pixel & image->red_mask) >> 16);
            rgb[at++] = uint8_t((pixel & image->green_mask) >> 8);
            rgb[at++] = uint8_t(pixel & image->blue_mask);
        }
    XDestroyImage(image);
    XCloseDisplay(display);
    return true;
}
