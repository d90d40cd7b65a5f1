#pragma once

// Esc closes a window of ours as it closes a dialog.

class QWidget;

namespace quarvo {

// From any control of `window` that does not take Esc for itself (an open list, a box being
// edited); `window` then closes as by its close box.
void close_on_escape(QWidget& window);

}  // namespace quarvo
