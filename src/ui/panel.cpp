#include "ui/panel.h"

#include <algorithm>

#include "platform/window.h"
#include "ui/painter.h"
#include "ui/screen_host.h"

Panel::Panel() = default;

Panel::~Panel() { Clear(); }

void Panel::Append(std::unique_ptr<Widget> child) {
    Widget* added = child.get();
    Widget* last = children.empty() ? nullptr : children.back().get();
    children.push_back(std::move(child));
    if (last == nullptr) {
        firstChild = added;
    } else {
        last->next = added;
    }
    added->next = nullptr;
    added->prev = last;
    added->parent = this;
    added->x = 0;
    // One plus the heights of the children before it; the sum grows with each
    // child as it stops being the last, so a page of n children is laid out
    // in n steps, not n * n.
    if (last != nullptr) heightBeforeLast += last->height;
    added->y = 1 + heightBeforeLast;
    if (added->width == FULL_WIDTH) added->width = ClientWidth();
}

void Panel::Clear() {
    ++generation;
    // First to last, as the list runs; each child is gone before the next one goes.
    for (auto& child : children) child.reset();
    children.clear();
    firstChild = nullptr;
    heightBeforeLast = 0;
    y = 0;
}

std::int32_t Panel::TotalHeight() const {
    if (firstChild == nullptr) return 0;
    std::int32_t total = 1;
    for (const Widget* child = firstChild; child != nullptr; child = child->next) {
        total += child->height;
    }
    return total;
}

void Panel::Layout(hh::HDC surface) {
    std::int32_t position = 2;
    for (Widget* child = firstChild; child != nullptr; child = child->next) {
        child->y = position;
        child->Layout(surface);
        position += child->height;
    }
}

bool Panel::OnScreen(const Widget& child, int screenHeight) const {
    const int top = child.y + y;
    const int bottom = top + child.height;
    return std::max(top, bottom) >= 0 && std::min(top, bottom) <= screenHeight;
}

void Panel::Paint(hh::HDC surface) {
    if (parent == nullptr) dc = surface;
    const int screenHeight = hh::GetSystemMetrics(hh::SM_CYSCREEN);
    for (Widget* child = firstChild; child != nullptr; child = child->next) {
        if (OnScreen(*child, screenHeight)) child->Paint(surface);
    }
}

hh::HDC Panel::Surface() { return parent != nullptr ? parent->Surface() : dc; }

Widget* Panel::HitTest(const hh::Point& point) const {
    const int screenHeight = hh::GetSystemMetrics(hh::SM_CYSCREEN);
    for (Widget* child = firstChild; child != nullptr; child = child->next) {
        if (!OnScreen(*child, screenHeight)) continue;
        // Any of the child's `height` rows: its box and the row below it, so
        // that the children's bands tile the page.
        const hh::Rect box = child->ToClient(Painter::BoxOf(*child));
        if (box.top <= point.y && point.y <= box.bottom) return child;
    }
    return nullptr;
}

void Panel::Broadcast(InputMessage* message) {
    // A child's handling may send a notification whose handler clears this
    // panel and builds a new page: then neither the child just called nor its
    // old siblings exist any more, and the broadcast ends without touching them.
    const std::uint64_t page = generation;
    try {
        for (Widget* child = firstChild; child != nullptr;) {
            child->Dispatch(message);
            if (generation != page) return;
            child = child->next;
        }
    } catch (...) {
        // A failing child ends the broadcast; the failure goes no further.
    }
}

bool Panel::Scroll(std::int32_t delta) {
    const std::int32_t total = TotalHeight();
    const std::int32_t client = ClientHeight();
    if (total < client) return false;
    std::int32_t offset = y + delta;
    if (offset + total < client) offset = client - total;
    if (offset > 0) offset = 0;
    if (offset == y) return false;
    y = offset;
    return true;
}

std::int32_t Panel::ClientWidth() const {
    if (windowRef == nullptr || windowRef->host == nullptr) return 0;
    return windowRef->host->ClientWidth();
}

std::int32_t Panel::ClientHeight() const {
    if (windowRef == nullptr || windowRef->host == nullptr) return 0;
    return windowRef->host->ClientHeight();
}
