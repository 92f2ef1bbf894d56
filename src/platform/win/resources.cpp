// Resources of modules: the executable's table registered by the program, and
// lookups of strings, bitmaps, icons, accelerators, menus and dialogs in it.
// Icons and accelerator tables are made once per module and identifier and
// kept by the platform; menus from LoadMenuW belong to the caller
// (DestroyMenu).

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <tuple>

#include "platform/gdi.h"
#include "platform/win/internal.h"

namespace hh::win {
namespace {

Module executable;

struct Caches {
    std::map<std::pair<const Module*, UINT>, std::unique_ptr<Icon>> icons;
    std::map<std::pair<const Module*, UINT>, std::unique_ptr<AccelTable>> accels;
    std::map<std::tuple<const Module*, UINT, UINT>, std::unique_ptr<ResourceEntry>> entries;
    // The large drawing of each bitmap resource, shared by every bitmap
    // loaded from it (decoded once, when first drawn at a higher scale).
    std::map<std::pair<const Module*, UINT>, std::shared_ptr<gdi::Companion>> companions;
    std::set<const Menu*> menus;  // live roots
};

Caches& C() {
    static Caches* caches = new Caches();  // kept until the process ends
    return *caches;
}

const ResourceTable* Table(HMODULE module) {
    Module* m = ResolveModule(module);
    return m ? m->resources : nullptr;
}

void Fill(Menu* menu, const std::vector<MenuItemTemplate>& items) {
    for (const auto& t : items) {
        Menu::Item item;
        item.text = FromWide(t.text);
        item.id = t.id;
        item.flags = t.flags;
        if (!t.text && !(t.flags & MF_POPUP)) item.flags |= MF_SEPARATOR;
        if ((t.flags & MF_POPUP) || !t.items.empty()) {
            item.popup = std::make_unique<Menu>();
            Fill(item.popup.get(), t.items);
        }
        menu->items.push_back(std::move(item));
    }
}

}  // namespace

Module* ExecutableModule() { return &executable; }

Module* ResolveModule(HMODULE module) { return module ? module : &executable; }

namespace {
// Forgets what was made from a module's table (all modules for null): the
// table may be replaced or gone.
void ClearCaches(const Module* m) {
    Caches& c = C();
    for (auto it = c.icons.begin(); it != c.icons.end();) {
        if (m && it->first.first != m) {
            ++it;
            continue;
        }
        for (HBITMAP b : it->second->images) DeleteObject(Obj(b));
        it = c.icons.erase(it);
    }
    for (auto it = c.accels.begin(); it != c.accels.end();)
        it = (!m || it->first.first == m) ? c.accels.erase(it) : std::next(it);
    for (auto it = c.entries.begin(); it != c.entries.end();)
        it = (!m || std::get<0>(it->first) == m) ? c.entries.erase(it) : std::next(it);
    for (auto it = c.companions.begin(); it != c.companions.end();)
        it = (!m || it->first.first == m) ? c.companions.erase(it) : std::next(it);
}
}  // namespace

void ResetResourceCaches() { ClearCaches(nullptr); }

HMENU MenuFromTemplate(const MenuTemplate& menu) {
    auto root = std::make_unique<Menu>();
    root->root = true;
    Fill(root.get(), menu.items);
    Menu* raw = root.release();
    C().menus.insert(raw);
    return raw;
}

bool IsLiveMenu(HMENU menu) {
    if (!menu) return false;
    // A root or a popup inside a live root.
    std::function<bool(const Menu*)> inside = [&](const Menu* m) {
        if (m == menu) return true;
        for (const auto& item : m->items)
            if (item.popup && inside(item.popup.get())) return true;
        return false;
    };
    for (const Menu* root : C().menus)
        if (inside(root)) return true;
    return false;
}

}  // namespace hh::win

namespace hh {

void RegisterModuleResources(HMODULE module, const ResourceTable* table) {
    Module* m = win::ResolveModule(module);
    if (m->resources != table) win::ClearCaches(m);
    m->resources = table;
}

HMODULE GetModuleHandleW(const WCHAR* name) {
    if (!name) return win::ExecutableModule();
    return nullptr;
}

int LoadStringW(HINSTANCE instance, UINT id, WCHAR* buffer, int capacity) {
    const ResourceTable* t = win::Table(instance);
    if (!t || !buffer || capacity <= 0) return 0;
    for (const auto& s : t->strings) {
        if (s.id != id || !s.text) continue;
        std::u16string text = s.text;
        int n = std::min<int>(static_cast<int>(text.size()), capacity - 1);
        std::copy(text.begin(), text.begin() + n, buffer);
        buffer[n] = 0;
        return n;
    }
    buffer[0] = 0;
    return 0;
}

// The bitmap of the BMP file; further files (PNGs of the same drawing at
// whole multiples of the size) go with it as its companion, from which
// surfaces of a higher scale draw it.
HBITMAP LoadBitmapW(HINSTANCE instance, UINT id) {
    Module* m = win::ResolveModule(instance);
    const ResourceTable* t = m->resources;
    if (!t) return nullptr;
    for (const auto& b : t->bitmaps) {
        if (b.id != id || b.data.empty() || b.data.size() != b.sizes.size()) continue;
        HBITMAP bitmap = CreateBitmapFromBmp(b.data[0], b.sizes[0]);
        if (bitmap && b.data.size() > 1) {
            auto& slot = win::C().companions[std::make_pair(static_cast<const Module*>(m), id)];
            if (!slot) slot = gdi::MakeCompanion(b.data.data() + 1, b.sizes.data() + 1, b.data.size() - 1);
            gdi::AttachCompanion(bitmap, slot);
        }
        return bitmap;
    }
    return nullptr;
}

HICON LoadIconW(HINSTANCE instance, UINT id) {
    Module* m = win::ResolveModule(instance);
    auto key = std::make_pair(static_cast<const Module*>(m), id);
    auto& icons = win::C().icons;
    auto it = icons.find(key);
    if (it != icons.end()) return it->second.get();
    if (!m->resources) return nullptr;
    for (const auto& ic : m->resources->icons) {
        if (ic.id != id || ic.data.size() != ic.sizes.size()) continue;
        auto icon = std::make_unique<Icon>();
        for (std::size_t i = 0; i < ic.data.size(); ++i)
            if (HBITMAP b = CreateBitmapFromBmp(ic.data[i], ic.sizes[i])) icon->images.push_back(b);
        if (icon->images.empty()) return nullptr;
        Icon* raw = icon.get();
        icons.emplace(key, std::move(icon));
        return raw;
    }
    return nullptr;
}

// Draws the icon's image that fits a 32 x 32 cell best: the largest that is
// not larger, else the smallest. Magenta (the resources' key colour) is left
// out.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
    if (!dc || !icon || icon->images.empty()) return 0;
    HBITMAP best = nullptr;
    int bestSize = 0;
    HBITMAP smallest = nullptr;
    int smallestSize = 1 << 30;
    for (HBITMAP b : icon->images) {
        BitmapInfo info{};
        if (!GetObjectW(win::Obj(b), sizeof info, &info)) continue;
        int size = std::max(info.width, info.height);
        // Among images of one size the later ones have more colours.
        if (size <= 32 && size >= bestSize) {
            best = b;
            bestSize = size;
        }
        if (size < smallestSize) {
            smallest = b;
            smallestSize = size;
        }
    }
    if (!best) best = smallest;
    if (!best) return 0;
    BitmapInfo info{};
    GetObjectW(win::Obj(best), sizeof info, &info);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, win::Obj(best));
    TransparentImage(dc, x, y, info.width, info.height, mem, 0, 0, info.width, info.height,
                     RGB(255, 0, 255));
    SelectObject(mem, old);
    DeleteDC(mem);
    return 1;
}

HACCEL LoadAcceleratorsW(HINSTANCE instance, UINT id) {
    Module* m = win::ResolveModule(instance);
    auto key = std::make_pair(static_cast<const Module*>(m), id);
    auto& accels = win::C().accels;
    auto it = accels.find(key);
    if (it != accels.end()) return it->second.get();
    if (!m->resources) return nullptr;
    for (const auto& a : m->resources->accelerators) {
        if (a.id != id) continue;
        auto table = std::make_unique<AccelTable>();
        table->table = &a;
        AccelTable* raw = table.get();
        accels.emplace(key, std::move(table));
        return raw;
    }
    return nullptr;
}

int TranslateAcceleratorW(HWND window, HACCEL table, MSG* msg) {
    if (!table || !table->table || !msg || msg->message != WM_KEYDOWN || !IsWindow(window))
        return 0;
    bool ctrl = (msg->lParam & win::KEY_CTRL_FLAG) != 0;
    for (const auto& e : table->table->entries) {
        if (!(e.flags & FVIRTKEY) || e.key != msg->wParam) continue;
        if (((e.flags & FCONTROL) != 0) != ctrl) continue;
        if (e.flags & FSHIFT) continue;  // no Shift key on the device
        SendMessageW(window, WM_COMMAND, static_cast<WPARAM>(e.command) | (WPARAM(1) << 16), 0);
        return 1;
    }
    return 0;
}

HMENU LoadMenuW(HINSTANCE instance, UINT id) {
    const ResourceTable* t = win::Table(instance);
    if (!t) return nullptr;
    for (const auto& m : t->menus)
        if (m.id == id) return win::MenuFromTemplate(m);
    return nullptr;
}

HMENU GetSubMenu(HMENU menu, int position) {
    if (!win::IsLiveMenu(menu) || position < 0 || position >= static_cast<int>(menu->items.size()))
        return nullptr;
    return menu->items[static_cast<std::size_t>(position)].popup.get();
}

int GetMenuItemCount(HMENU menu) {
    if (!win::IsLiveMenu(menu)) return -1;
    return static_cast<int>(menu->items.size());
}

BOOL DestroyMenu(HMENU menu) {
    auto& menus = win::C().menus;
    auto it = menus.find(menu);
    if (it == menus.end()) return 0;
    menus.erase(it);
    delete menu;
    return 1;
}

HRSRC FindResourceW(HMODULE module, UINT id, UINT type) {
    Module* m = win::ResolveModule(module);
    const ResourceTable* t = m->resources;
    if (!t) return nullptr;
    // The last entry with the identifier counts.
    auto find = [id](const auto& list) -> const void* {
        const void* found = nullptr;
        for (const auto& d : list)
            if (d.id == id) found = &d;
        return found;
    };
    const void* data = nullptr;
    switch (type) {
        case RT_DIALOG:
            data = find(t->dialogs);
            break;
        case RT_MENU:
            data = find(t->menus);
            break;
        case RT_MENUBAR:
            data = find(t->menuBars);
            break;
        case RT_ACCELERATOR:
            data = find(t->accelerators);
            break;
        case RT_STRING:
            data = find(t->strings);
            break;
        case RT_BITMAP:
            data = find(t->bitmaps);
            break;
        case RT_ICON:
            data = find(t->icons);
            break;
        default:
            for (const auto& d : t->data)
                if (d.type == type && d.id == id) data = d.data;
            break;
    }
    if (!data) return nullptr;
    auto key = std::make_tuple(static_cast<const Module*>(m), type, id);
    auto& entries = win::C().entries;
    auto& slot = entries[key];
    if (!slot) slot = std::make_unique<ResourceEntry>();
    slot->type = type;
    slot->id = id;
    slot->data = data;
    return slot.get();
}

// For a dialog the DialogTemplate*, for a menu the MenuTemplate*, and so on;
// for other types the bytes of the DataResource.
const void* LoadResource(HMODULE, HRSRC resource) {
    if (!resource) return nullptr;
    for (const auto& e : win::C().entries)
        if (e.second.get() == resource) return resource->data;
    return nullptr;
}

}  // namespace hh
