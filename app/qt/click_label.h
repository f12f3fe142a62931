// A label that reports a left click, for the help link and the help icon, and, when it takes
// the focus, Space and Enter.
#pragma once

#include <QLabel>

namespace tallowin::qt {

class TClickLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tallowin::qt
