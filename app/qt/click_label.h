// A label that reports a left click, for the help link and the help icon.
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
};

}  // namespace tallowin::qt
