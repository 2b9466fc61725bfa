// Where a tool bar's tool button lies on the screen, found through the GTK widgets (the toolkit
// tells no tool's place), for the drivers of the viewer under Xvfb.
#pragma once

#include <wx/toolbar.h>

#include <string>
#include <vector>

// The few GTK calls that find a tool's button on the screen (the toolkit tells no tool's place).
extern "C"
{
    struct FxGList
    {
        void* data;
        FxGList* next;
        FxGList* prev;
    };
    FxGList* gtk_container_get_children(void* container);
    void g_list_free(FxGList* list);
    int gtk_widget_translate_coordinates(void* source, void* target, int x, int y, int* outX, int* outY);
    int gtk_widget_get_allocated_width(void* widget);
    int gtk_widget_get_allocated_height(void* widget);
    const char* g_type_name(size_t type);
    int gtk_is_container(void*);
}
namespace fxwtest
{
inline const char* TypeName(void* widget)
{
    struct Class
    {
        size_t type;
    };
    struct Instance
    {
        Class* cls;
    };
    return g_type_name(static_cast<Instance*>(widget)->cls->type);
}

inline void Collect(void* widget, std::vector<void*>& out)
{
    out.push_back(widget);
    const std::string name = TypeName(widget);
    // Only containers have children.
    if (name.find("Label") != std::string::npos || name.find("Image") != std::string::npos ||
        name.find("Separator") != std::string::npos || name.find("Arrow") != std::string::npos)
        return;
    FxGList* children = gtk_container_get_children(widget);
    for (FxGList* l = children; l; l = l->next)
        Collect(l->data, out);
    g_list_free(children);
}

// The screen rectangle of the n-th tool item of a tool bar (separators count), or of the
// drop-down arrow inside it.
inline wxRect ToolRect(wxToolBar* bar, int index, bool arrow)
{
    std::vector<void*> widgets;
    Collect(bar->GetHandle(), widgets);
    int n = -1;
    for (size_t i = 0; i < widgets.size(); ++i)
    {
        const std::string name = TypeName(widgets[i]);
        if (name != "GtkToolButton" && name != "GtkMenuToolButton" && name != "GtkSeparatorToolItem")
            continue;
        if (++n != index)
            continue;
        void* target = widgets[i];
        if (arrow)
        {
            std::vector<void*> inside;
            Collect(widgets[i], inside);
            for (void* w : inside)
                if (std::string(TypeName(w)) == "GtkToggleButton")
                    target = w;
        }
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(target, bar->GetHandle(), 0, 0, &x, &y);
        const wxPoint origin = bar->GetScreenPosition();
        return wxRect(origin.x + x, origin.y + y, gtk_widget_get_allocated_width(target),
                      gtk_widget_get_allocated_height(target));
    }
    return wxRect();
}
} // namespace fxwtest
