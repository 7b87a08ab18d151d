// The help window: seven lines that explain the program and an OK button that puts them away.
// Shown without blocking from the main window's "Index" command; closing it only hides it. It is
// an ordinary top-level window of its own, never kept above the main window; where the windows
// are created it is made to follow the main window out of sight and back (followMinimising).
//
// Its controls keep the design's names as their objectNames:
//
//   object name          what it is
//   help                 the window
//   Bevel1               the sunken box around the text
//   StaticText1, 2, 5,   the seven lines of the text, from the top (the design made them out of
//     3, 4, 6, 7           order)
//   BitBtn1              the OK button, which closes the window
#pragma once

#include <QWidget>

class HelpWindow : public QWidget {
    Q_OBJECT

public:
    explicit HelpWindow(QWidget *parent = nullptr);

    // The window's outer size, frame and caption bar included.
    static constexpr QSize OuterSize{480, 296};
    // The client size before the window is first shown: the outer size less a sizeable frame of
    // 4 pixels on each side and a caption bar of 19 pixels.
    static constexpr QSize FallbackClientSize{472, 269};
    // The extent of the controls; a smaller client area scrolls.
    static constexpr QSize ContentSize{457, 249};

private Q_SLOTS:
    void dismiss();
};
