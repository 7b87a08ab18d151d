// Painting the tool bar strip.
#include "mainwindow/toolbarstrip.h"

#include <QPainter>

ToolBarStrip::ToolBarStrip(QWidget *parent)
    : QWidget(parent)
{
    // Qt no longer clears the background before a paint, so paintEvent() has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ToolBarStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(192, 192, 192));
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.setPen(palette().color(QPalette::Light));
    // Rows count from 0: a strip 30 pixels high has this edge in row 29.
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}
