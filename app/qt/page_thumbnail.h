// A picture of a file's first page, drawn by Poppler off the window's thread so that the
// facts never wait for it. A file Poppler cannot open or draw shows nothing.
#pragma once

#include <QImage>
#include <QLabel>
#include <QSize>
#include <QString>
#include <atomic>
#include <memory>

namespace tallowin::qt {

// One drawing of page 1, shared by the window and the thread that draws: the window asks it
// to stop when its picture is no longer wanted, and Poppler ends the drawing at its next
// check instead of drawing the page to its end.
class TPageDrawing {
  public:
    void RequestStop() { stop_ = true; }
    bool StopRequested() const { return stop_; }
    // The page itself is being drawn (the file is open).
    bool Rendering() const { return rendering_; }
    // The page was drawn to its end; false while it is drawn and for a stopped drawing.
    bool Completed() const { return completed_; }

    void SetRendering(bool rendering) { rendering_ = rendering; }
    void SetCompleted() { completed_ = true; }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> rendering_{false};
    std::atomic<bool> completed_{false};
};

class TPageThumbnail : public QLabel {
    Q_OBJECT
  public:
    // The box the page is fitted into, in the window's own pixels.
    static constexpr int kBoxWidth = 160;
    static constexpr int kBoxHeight = 226;

    explicit TPageThumbnail(QWidget* parent = nullptr);
    // Stops a drawing still under way and waits for it to end, which takes until Poppler's
    // next check rather than the whole page: it must not outlive the window (nor, at exit,
    // the libraries it draws with).
    ~TPageThumbnail() override;

    // Starts drawing page 1 of `path` opened with `password`; the picture replaces any other
    // when it is ready, unless another file was asked for meanwhile (the drawing for the
    // earlier one is stopped).
    void Draw(const QString& path, const QString& password);
    void Clear();
    bool HasPicture() const { return hasPicture_; }
    // The drawing last started; null before the first.
    std::shared_ptr<const TPageDrawing> CurrentDrawing() const { return drawing_; }

    // Page 1 fitted into `box` (device pixels); a null image when Poppler cannot draw it or
    // the drawing was asked to stop.
    static QImage DrawFirstPage(const QString& path, const QString& password, QSize box,
                                const std::shared_ptr<TPageDrawing>& drawing);

  signals:
    // A picture came or went.
    void changed();

  private:
    void Take(const QImage& image);

    int generation_ = 0;
    bool hasPicture_ = false;
    std::shared_ptr<TPageDrawing> drawing_;
};

}  // namespace tallowin::qt
