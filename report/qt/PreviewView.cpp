/*
 * Lays the pages of a prepared report in one tall column and converts between page numbers,
 * millimetres and scroll positions. SetReport sums the page heights in millimetres, and pageTop
 * scales those sums by the present zoom, so zooming rebuilds no table. Explicit zooms, fits and
 * resizes under a fit pass through applyZoom, which sets the scroll bar ranges before it scrolls,
 * since a scroll bar cuts values to its range. Plain scrolling makes the page most in sight
 * current, while jumps raise scrollingToPage_ so that the page they asked for stays current.
 */
#include "report/qt/PreviewView.h"

#include "report/qt/PageRenderer.h"

#include <QColor>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace rpt {

namespace {

constexpr double kMmPerInch = 25.4;
// Must stay in ascending order: ZoomIn takes the first larger step from the front, ZoomOut the
// first smaller one from the back.
constexpr std::array kZoomSteps{0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
constexpr double kStepTolerance = 1e-6;

const QColor kBackground(0x80, 0x80, 0x80);
const QColor kShadow(0x40, 0x40, 0x40);
const QColor kMatchFill(0xFF, 0xA5, 0x00, 0x70);
const QColor kMatchPen(0xE0, 0x70, 0x00);

}  // namespace

PreviewView::PreviewView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // Always there, so fitting the page width does not make it come and go.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
}

void PreviewView::SetReport(const PreparedReport* report)
{
    report_ = report;
    // Holds one entry more than there are pages: two pages of 297 mm give 0, 297, 594, so back()
    // is the height of the whole report.
    heightsAbove_.assign(1, 0.0);
    widestMm_ = 0;
    if (report_) {
        for (const Page& page : report_->pages) {
            heightsAbove_.push_back(heightsAbove_.back() + page.height);
            widestMm_ = std::max(widestMm_, page.width);
        }
    }
    matchPage_ = -1;
    // Reset before fitZoom, which indexes the new report's pages with current_.
    current_ = 0;
    if (fit_ != Fit::None)
        zoom_ = fitZoom(fit_);
    relayout();
    GoToPage(0);
    // Emitted even when the page was 0 already, where setCurrent would stay silent, because the
    // page count may have changed.
    emit CurrentPageChanged(current_);
    viewport()->update();
}

void PreviewView::SetZoom(double zoom)
{
    fit_ = Fit::None;
    applyZoom(zoom);
}

void PreviewView::ZoomIn()
{
    // From 0.6 this finds 0.75. The tolerance makes a computed zoom a hair under 1.0 count as 1.0,
    // so the step goes on to 1.25.
    const auto next = std::find_if(kZoomSteps.begin(), kZoomSteps.end(),
                                   [this](double step) { return step > zoom_ + kStepTolerance; });
    SetZoom(next == kZoomSteps.end() ? kZoomSteps.back() : *next);
}

void PreviewView::ZoomOut()
{
    const auto previous = std::find_if(kZoomSteps.rbegin(), kZoomSteps.rend(),
                                       [this](double step) { return step < zoom_ - kStepTolerance; });
    SetZoom(previous == kZoomSteps.rend() ? kZoomSteps.front() : *previous);
}

void PreviewView::SetFit(Fit fit)
{
    // Fit::None keeps the present zoom and only stops following the window's size.
    fit_ = fit;
    if (fit_ != Fit::None)
        applyZoom(fitZoom(fit_));
}

int PreviewView::PageCount() const
{
    return report_ ? static_cast<int>(report_->pages.size()) : 0;
}

void PreviewView::GoToPage(int page, double yMm)
{
    // With no pages the upper bound of the clamp would be -1, below its lower bound, which
    // std::clamp does not allow.
    if (PageCount() == 0)
        return;
    page = std::clamp(page, 0, PageCount() - 1);
    // setValue calls scrollContentsBy before it returns. Near the end of the report the bar stops
    // short, and the page most in sight may then not be the one asked for.
    scrollingToPage_ = true;
    // Taking off the gap leaves a strip of background above the page: page 0 gives 12 - 12 = 0.
    verticalScrollBar()->setValue(static_cast<int>(std::lround(pageTop(page) - kGap + yMm * PixelsPerMm())));
    scrollingToPage_ = false;
    setCurrent(page);
}

void PreviewView::ShowMatch(int page, const Rect& boxMm)
{
    if (page < 0 || page >= PageCount())
        return;
    matchPage_ = page;
    matchBox_ = boxMm;
    const QRectF match = matchRect();  // in content pixels
    const int top = verticalScrollBar()->value(), left = horizontalScrollBar()->value();
    scrollingToPage_ = true;
    // A match wholly in sight moves nothing. Otherwise it lands a third of the way down, 300
    // pixels in a viewport of 900, so the text before it shows too.
    if (match.top() < top || match.bottom() > top + viewport()->height())
        verticalScrollBar()->setValue(static_cast<int>(match.top() - viewport()->height() / 3.0));
    if (match.left() < left || match.right() > left + viewport()->width())
        horizontalScrollBar()->setValue(static_cast<int>(match.left() - kGap));
    scrollingToPage_ = false;
    setCurrent(page);
    viewport()->update();
}

void PreviewView::ClearMatch()
{
    matchPage_ = -1;
    viewport()->update();
}

QRect PreviewView::PageRect(int page) const
{
    return contentRect(page)
        .translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value())
        .toRect();
}

double PreviewView::PixelsPerMm() const
{
    // At 96 dpi and zoom 1 this is about 3.78, so a page 210 mm wide takes about 794 pixels.
    return logicalDpiX() / kMmPerInch * zoom_;
}

void PreviewView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), kBackground);
    if (PageCount() == 0)
        return;
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    // Starts at the page found by binary search and stops at the first one that begins below the
    // viewport, so pages out of sight are not visited.
    for (int i = pageAt(top); i < PageCount() && pageTop(i) < bottom; ++i) {
        const QRect area = PageRect(i);
        if (!area.intersects(event->rect()))
            continue;
        painter.fillRect(area.translated(3, 3), kShadow);
        painter.fillRect(area, Qt::white);
        // The clip keeps the page's contents on its paper, and the translation puts their origin
        // at its corner. Both must be undone before the match is drawn, as that uses viewport
        // coordinates.
        painter.save();
        painter.setClipRect(area.intersected(event->rect()));
        painter.translate(area.topLeft());
        PageRenderer(painter, PixelsPerMm()).Draw(report_->pages[static_cast<std::size_t>(i)]);
        painter.restore();
        if (i == matchPage_) {
            painter.setPen(QPen(kMatchPen, 1));
            painter.setBrush(kMatchFill);
            painter.drawRect(matchRect().translated(-horizontalScrollBar()->value(), -top));
        }
    }
}

void PreviewView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (fit_ != Fit::None)
        applyZoom(fitZoom(fit_));
    else
        relayout();
}

void PreviewView::scrollContentsBy(int dx, int dy)
{
    // Moves the pixels already painted, so only the strip that comes into sight needs painting.
    viewport()->scroll(dx, dy);
    if (!scrollingToPage_)
        setCurrent(mostVisiblePage());
}

void PreviewView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        GoToPage(current_ + 1);
        break;
    case Qt::Key_PageUp:
        GoToPage(current_ - 1);
        break;
    case Qt::Key_Home:
        GoToPage(0);
        break;
    case Qt::Key_End:
        GoToPage(PageCount() - 1);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void PreviewView::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    if (event->angleDelta().y() > 0)
        ZoomIn();
    else if (event->angleDelta().y() < 0)
        ZoomOut();
    event->accept();
}

void PreviewView::relayout()
{
    const double ppm = PixelsPerMm();
    const int pages = PageCount();
    // One gap above each page and one after the last. The cap comes before the conversion, because
    // a double beyond int's range has no defined result there.
    const int height = static_cast<int>(std::min<double>(std::ceil((pages + 1.0) * kGap + heightsAbove_.back() * ppm), INT_MAX));
    const int width = static_cast<int>(std::ceil(widestMm_ * ppm + 2 * kGap));
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void PreviewView::applyZoom(double zoom)
{
    zoom = std::clamp(zoom, kMinZoom, maxZoom());
    // The current page keeps the same part of it at the window's top.
    const double offsetMm = PageCount() ? (verticalScrollBar()->value() - pageTop(current_) + kGap) / PixelsPerMm() : 0;
    // Lets a resize that ends at the same zoom pass without a signal.
    const bool changed = std::abs(zoom - zoom_) > kStepTolerance;
    zoom_ = zoom;
    relayout();
    GoToPage(current_, offsetMm);
    viewport()->update();
    if (changed)
        emit ZoomChanged(zoom_);
}

double PreviewView::fitZoom(Fit fit) const
{
    if (PageCount() == 0)
        return zoom_;
    const double realSize = logicalDpiX() / kMmPerInch;
    const Page& page = report_->pages[static_cast<std::size_t>(current_)];
    // PageWidth measures the widest page, so the zoom suits all of them; WholePage measures the
    // current one. At 96 dpi, a viewport 818 pixels wide and a 210 mm page give 794 / 794, about
    // 1.
    const double byWidth =
        (viewport()->width() - 2.0 * kGap) / (realSize * (fit == Fit::PageWidth ? widestMm_ : page.width));
    if (fit == Fit::PageWidth)
        return std::clamp(byWidth, kMinZoom, maxZoom());
    const double byHeight = (viewport()->height() - 2.0 * kGap) / (realSize * page.height);
    return std::clamp(std::min(byWidth, byHeight), kMinZoom, maxZoom());
}

// The scroll bar counts pixels in an int: a zoom at which all the pages
// would pass its reach would leave the last ones out of it.
double PreviewView::maxZoom() const
{
    const double realSizeMm = heightsAbove_.back() * logicalDpiX() / kMmPerInch;
    // Pixels left for paper once the gaps and two viewport heights are taken off. With 297 mm
    // pages at 96 dpi the limit drops below kMaxZoom only at around 477,000 pages.
    const double room = INT_MAX - (PageCount() + 1.0) * kGap - 2.0 * viewport()->height();
    if (realSizeMm <= 0 || room >= kMaxZoom * realSizeMm)
        return kMaxZoom;
    return std::max(kMinZoom, room / realSizeMm);
}

double PreviewView::pageTop(int page) const
{
    return (page + 1) * kGap + heightsAbove_[static_cast<std::size_t>(page)] * PixelsPerMm();
}

int PreviewView::pageAt(double contentY) const
{
    int low = 0, high = PageCount() - 1;
    while (low < high) {
        // Rounds up: with low and high adjacent, rounding down would give low again and the loop
        // would not end. The result is the last page starting at or above contentY, so a gap
        // belongs to the page before it.
        const int middle = (low + high + 1) / 2;
        if (pageTop(middle) <= contentY)
            low = middle;
        else
            high = middle - 1;
    }
    return std::max(low, 0);
}

int PreviewView::mostVisiblePage() const
{
    if (PageCount() == 0)
        return 0;
    const double top = verticalScrollBar()->value();
    const double bottom = top + viewport()->height();
    int best = pageAt(top);
    double bestShown = -1;
    for (int i = best; i < PageCount() && pageTop(i) < bottom; ++i) {
        const double pageBottom = pageTop(i) + report_->pages[static_cast<std::size_t>(i)].height * PixelsPerMm();
        const double shown = std::min(bottom, pageBottom) - std::max(top, pageTop(i));
        // A later page must show over half a pixel more to win, so ties go to the earlier one. A
        // page already scrolled past has a negative height here and loses to the next.
        if (shown > bestShown + 0.5) {
            best = i;
            bestShown = shown;
        }
    }
    return best;
}

void PreviewView::setCurrent(int page)
{
    if (page == current_)
        return;
    current_ = page;
    emit CurrentPageChanged(current_);
}

QRectF PreviewView::contentRect(int page) const
{
    if (page < 0 || page >= PageCount())
        return {};
    const Page& p = report_->pages[static_cast<std::size_t>(page)];
    const double ppm = PixelsPerMm();
    const double contentWidth = std::max(widestMm_ * ppm + 2 * kGap, static_cast<double>(viewport()->width()));
    // Centres the page in the wider of the viewport and the widest page with its gaps: 794 pixels
    // in a viewport of 1000 start at 103.
    const double left = std::max(static_cast<double>(kGap), (contentWidth - p.width * ppm) / 2);
    return {std::round(left), std::round(pageTop(page)), std::round(p.width * ppm), std::round(p.height * ppm)};
}

QRectF PreviewView::matchRect() const
{
    // Needs a valid matchPage_, as contentRect answers an empty rectangle for -1; both callers see
    // to that first.
    const QRectF page = contentRect(matchPage_);
    const double ppm = PixelsPerMm();
    return {page.left() + matchBox_.x * ppm, page.top() + matchBox_.y * ppm, matchBox_.width * ppm,
            matchBox_.height * ppm};
}

}  // namespace rpt
