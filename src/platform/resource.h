// Resources compiled into a module: the program describes its resources with
// these records and registers them for the executable's module before the
// platform starts (RegisterModuleResources).
#pragma once

#include <cstddef>
#include <vector>

#include "platform/types.h"

namespace hh {

// Resource types for FindResourceW.
constexpr UINT RT_BITMAP = 2;
constexpr UINT RT_ICON = 3;
constexpr UINT RT_MENU = 4;
constexpr UINT RT_DIALOG = 5;
constexpr UINT RT_STRING = 6;
constexpr UINT RT_ACCELERATOR = 9;
constexpr UINT RT_RCDATA = 10;
constexpr UINT RT_MENUBAR = 0x6D62;  // the shell's menu-bar description

struct StringResource {
    UINT id;
    const WCHAR* text;
};

struct MenuItemTemplate {
    const WCHAR* text;                    // null for a separator
    UINT id;                              // command; 0 for a popup or separator
    UINT flags;                           // MF_POPUP, MF_SEPARATOR, MF_GRAYED
    std::vector<MenuItemTemplate> items;  // items of a popup
};

struct MenuTemplate {
    UINT id;
    std::vector<MenuItemTemplate> items;  // top level: the popups
};

struct MenuBarButton {
    UINT command;       // command identifier of the button itself
    UINT textStringId;  // string resource with the button's text
    int popupIndex;     // popup of the menu that the button opens; -1: none
};

struct MenuBarTemplate {
    UINT id;
    UINT menuId;  // the menu whose popups the buttons open
    std::vector<MenuBarButton> buttons;
};

struct AcceleratorEntry {
    BYTE flags;  // FVIRTKEY, FCONTROL, FSHIFT, FNOINVERT
    WORD key;    // virtual key
    WORD command;
};

struct AcceleratorTemplate {
    UINT id;
    std::vector<AcceleratorEntry> entries;
};

// Progress: a bar filled in proportion to its position in its range
// (PBM_SETRANGE32 and PBM_SETPOS of window.h; 0 to 100 until set).
enum class DialogControlKind { Icon, Static, Picture, Button, Progress };

struct DialogControl {
    DialogControlKind kind;
    const WCHAR* text;  // static text or button caption
    UINT resourceId;    // icon or bitmap resource; 0 for none
    int x, y, cx, cy;   // dialog units
    UINT id;
};

struct DialogTemplate {
    UINT id;
    const WCHAR* caption;
    int cx, cy;  // dialog units
    DWORD style;
    const WCHAR* fontName;
    int fontPoints;
    std::vector<DialogControl> controls;
};

// A bitmap or icon held as the bytes of a BMP file. An icon may have several
// images; the platform picks the one that fits. A bitmap may have further
// entries: PNG files of the same drawing at whole multiples of its size, from
// which surfaces of a higher scale draw it (the smallest that is at least the
// scale, else the largest).
struct ImageResource {
    UINT id;
    std::vector<const unsigned char*> data;
    std::vector<std::size_t> sizes;
};

struct DataResource {
    UINT type;
    UINT id;
    const void* data;
    std::size_t size;
};

struct ResourceTable {
    std::vector<StringResource> strings;
    std::vector<MenuTemplate> menus;
    std::vector<MenuBarTemplate> menuBars;
    std::vector<AcceleratorTemplate> accelerators;
    std::vector<DialogTemplate> dialogs;
    std::vector<ImageResource> bitmaps;
    std::vector<ImageResource> icons;
    std::vector<DataResource> data;
};

// Registers the resources of a module (null: the executable). The table must
// outlive every use of the module.
void RegisterModuleResources(HMODULE module, const ResourceTable* table);

}  // namespace hh
