// The tool bar strip: a silver band across the top of the window with a one-pixel lowered edge
// along its top and another along its bottom. Its buttons and separator gaps are its children,
// placed by the window; the edge takes the first row, so their row 0 is the strip's row 1.
#pragma once

#include <QWidget>

class ToolBarStrip : public QWidget {
    Q_OBJECT

public:
    explicit ToolBarStrip(QWidget *parent = nullptr);

    // Where the tool bar's client area begins in the strip: below the top edge. A child placed at
    // a point of the client area lies at that point plus this one.
    static QPoint clientOrigin() { return {0, EdgeWidth}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int EdgeWidth = 1;
};
