#include "app/qt/page_thumbnail.h"

#include <poppler-qt6.h>

#include <QFutureWatcher>
#include <QPixmap>
#include <QtConcurrent/QtConcurrentRun>

namespace tallowin::qt {

namespace {

std::unique_ptr<Poppler::Document> OpenDocument(const QString& path, const QString& password) {
    // AES-256 passwords are UTF-8; older handlers take single bytes, which Latin-1 gives for
    // the Western characters that files made on such systems use.
    const QByteArray tries[] = {password.toUtf8(), password.toLatin1()};
    for (const QByteArray& bytes : tries) {
        auto document = Poppler::Document::load(path, bytes, bytes);
        if (document != nullptr && !document->isLocked()) return document;
        if (document == nullptr) return nullptr;  // not a file Poppler reads at all
    }
    return nullptr;
}

// Poppler asks this between drawing operations; the closure carries the drawing.
bool ShouldStop(const QVariant& closure) {
    return reinterpret_cast<const TPageDrawing*>(closure.value<quintptr>())->StopRequested();
}

}  // namespace

TPageThumbnail::TPageThumbnail(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("imgPage"));
    setAlignment(Qt::AlignCenter);
    hide();
}

TPageThumbnail::~TPageThumbnail() {
    // The drawings of earlier files were stopped when the next was asked for.
    if (drawing_ != nullptr) drawing_->RequestStop();
    for (auto* watcher : findChildren<QFutureWatcher<QImage>*>()) watcher->waitForFinished();
}

QImage TPageThumbnail::DrawFirstPage(const QString& path, const QString& password, QSize box,
                                     const std::shared_ptr<TPageDrawing>& drawing) {
    if (drawing->StopRequested()) return {};
    const auto document = OpenDocument(path, password);
    if (document == nullptr || document->numPages() < 1 || drawing->StopRequested()) return {};
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    const auto page = document->page(0);
    if (page == nullptr) return {};
    const QSizeF points = page->pageSizeF();
    if (points.width() <= 0 || points.height() <= 0) return {};
    const double scale =
        std::min(box.width() / points.width(), box.height() / points.height());
    drawing->SetRendering(true);
    QImage image = page->renderToImage(
        72.0 * scale, 72.0 * scale, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr, nullptr,
        &ShouldStop, QVariant::fromValue(reinterpret_cast<quintptr>(drawing.get())));
    drawing->SetRendering(false);
    // A stopped drawing shows part of the page at most: no picture rather than that part.
    if (drawing->StopRequested()) return {};
    drawing->SetCompleted();
    return image;
}

void TPageThumbnail::Draw(const QString& path, const QString& password) {
    if (drawing_ != nullptr) drawing_->RequestStop();
    drawing_ = std::make_shared<TPageDrawing>();
    const int generation = ++generation_;
    const qreal ratio = devicePixelRatioF();
    const QSize box = (QSizeF(kBoxWidth, kBoxHeight) * ratio).toSize();
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, generation, ratio] {
        watcher->deleteLater();
        if (generation != generation_) return;  // another file is on show by now
        QImage image = watcher->result();
        image.setDevicePixelRatio(ratio);
        Take(image);
    });
    watcher->setFuture(
        QtConcurrent::run(&TPageThumbnail::DrawFirstPage, path, password, box, drawing_));
}

void TPageThumbnail::Clear() {
    if (drawing_ != nullptr) drawing_->RequestStop();
    ++generation_;
    Take(QImage());
}

void TPageThumbnail::Take(const QImage& image) {
    const bool had = hasPicture_;
    hasPicture_ = !image.isNull();
    if (hasPicture_) {
        setPixmap(QPixmap::fromImage(image));
        setFixedSize((QSizeF(image.size()) / image.devicePixelRatio()).toSize());
    } else {
        clear();
    }
    setVisible(hasPicture_);
    if (had || hasPicture_) emit changed();
}

}  // namespace tallowin::qt
