#pragma once

#include <functional>
#include <utility>

class QWidget;

// The one place where an error that reaches the event being handled is caught: the work of
// the event ends there, the error's text is shown in a box (title "Leafwright", error icon)
// and the program goes on. Work already done stays.
void RunGuarded(QWidget* parent, const std::function<void()>& work);

// A slot that runs `work` inside the boundary; connect every handler through it.
template <class Work> auto Guarded(QWidget* parent, Work work)
{
    return [parent, work = std::move(work)]() { RunGuarded(parent, work); };
}
