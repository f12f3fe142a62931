// A picture of a file's first page, drawn by Poppler off the window's thread so that the
// facts never wait for it. A file Poppler cannot open or draw shows nothing.
#pragma once

#include <QImage>
#include <QLabel>
#include <QSize>
#include <QString>

namespace tallowin::qt {

class TPageThumbnail : public QLabel {
    Q_OBJECT
  public:
    // The box the page is fitted into, in the window's own pixels.
    static constexpr int kBoxWidth = 160;
    static constexpr int kBoxHeight = 226;

    explicit TPageThumbnail(QWidget* parent = nullptr);
    // Waits for a drawing still under way: it must not outlive the window (nor, at exit,
    // the libraries it draws with).
    ~TPageThumbnail() override;

    // Starts drawing page 1 of `path` opened with `password`; the picture replaces any other
    // when it is ready, unless another file was asked for meanwhile.
    void Draw(const QString& path, const QString& password);
    void Clear();
    bool HasPicture() const { return hasPicture_; }

    // Page 1 fitted into `box` (device pixels); a null image when Poppler cannot draw it.
    static QImage DrawFirstPage(const QString& path, const QString& password, QSize box);

  signals:
    // A picture came or went.
    void changed();

  private:
    void Take(const QImage& image);

    int generation_ = 0;
    bool hasPicture_ = false;
};

}  // namespace tallowin::qt
