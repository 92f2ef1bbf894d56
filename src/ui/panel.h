// The container of a page's widgets: owns them in an ordered list, stacks
// them from the top, paints those on screen, finds the one under the stylus,
// offers messages to them and keeps the page's vertical scroll offset.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/widget.h"

struct WindowRef;

class Panel : public Widget {
public:
    Panel();
    ~Panel() override;

    // Appends the widget to the page and takes ownership of it; returns it as
    // an observing pointer. Its position is provisional until the next layout
    // pass; a FULL_WIDTH widget gets the client width now.
    template <typename T>
    T* AddChild(std::unique_ptr<T> child) {
        T* added = child.get();
        Append(std::unique_ptr<Widget>(std::move(child)));
        return added;
    }
    // Destroys every child, first to last, and scrolls back to the top.
    void Clear();
    // 0 when empty, else the children's heights summed plus 1.
    std::int32_t TotalHeight() const;

    void Paint(hh::HDC dc) override;
    void Layout(hh::HDC dc) override;
    hh::HDC Surface() override;

    // The first child on screen whose vertical band holds point.y (x is not
    // looked at), or null.
    Widget* HitTest(const hh::Point& point) const;
    // Offers the message to every child in order. A consumed key reaches no
    // later child. Ends as soon as a child's handling replaces the page
    // (Clear) or fails with an exception, which is swallowed.
    void Broadcast(InputMessage* message);
    // Moves the page by delta pixels within its limits; true when it moved.
    bool Scroll(std::int32_t delta);

    // The screen host's client size through windowRef; 0 without a window.
    std::int32_t ClientWidth() const;
    std::int32_t ClientHeight() const;

    std::size_t ChildCount() const { return children.size(); }
    // Bumped by every Clear: a page built after a given moment has another number.
    std::uint64_t Generation() const { return generation; }

    Widget* firstChild = nullptr;    // observes the head of the list
    WindowRef* windowRef = nullptr;  // shared with the screen host, not owned
    hh::HDC dc = nullptr;            // surface of the paint in progress (root panel)

private:
    void Append(std::unique_ptr<Widget> child);
    // Whether a child's band, moved by the scroll offset, touches the screen.
    bool OnScreen(const Widget& child, int screenHeight) const;

    std::vector<std::unique_ptr<Widget>> children;  // owns the list, in list order
    std::uint64_t generation = 0;
    std::int32_t heightBeforeLast = 0;  // the heights of the children before the last one
};
