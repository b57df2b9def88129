#pragma once
// The pages of the preview, one below the other in a scrolling area.
// Only the pages in sight are drawn, straight from the prepared report at
// each paint, so a report of any length costs the same to show; the
// page positions are computed from the pages' heights, never stored per
// pixel. The report is the caller's and must outlive the view (or be
// replaced with SetReport first). Not editable: keys and the wheel only
// move and zoom. Never raises.

#include "report/PreparedReport.h"

#include <QAbstractScrollArea>
#include <QRect>

#include <vector>

namespace rpt {

class PreviewView : public QAbstractScrollArea {
    Q_OBJECT

public:
    enum class Fit { None, PageWidth, WholePage };

    static constexpr int kGap = 12;  // pixels around and between pages
    static constexpr double kMinZoom = 0.1;
    static constexpr double kMaxZoom = 4.0;

    explicit PreviewView(QWidget* parent = nullptr);

    // nullptr shows nothing. Goes to the first page, keeps the zoom.
    void SetReport(const PreparedReport* report);

    // 1 is the page's real size on this screen; clamped to kMinZoom..kMaxZoom,
    // and lower for a report so long that its pages would pass the scroll
    // bar's reach.
    void SetZoom(double zoom);
    double Zoom() const { return zoom_; }
    // The next step up or down of the zoom's steps (25 % to 400 %).
    void ZoomIn();
    void ZoomOut();
    // Fits, and keeps fitting when the window is resized, until SetZoom.
    void SetFit(Fit fit);
    Fit CurrentFit() const { return fit_; }

    int PageCount() const;
    // The page most in sight; a page gone to stays current even when the
    // scrolling cannot bring its top up to the window's top.
    int CurrentPage() const { return current_; }
    // Clamped to the report's pages; yMm: the height to bring to the top.
    void GoToPage(int page, double yMm = 0);

    // The found text, marked on its page and scrolled into sight.
    void ShowMatch(int page, const Rect& boxMm);
    void ClearMatch();

    // Where a page stands in the viewport, in pixels (may be out of sight).
    QRect PageRect(int page) const;
    double PixelsPerMm() const;

signals:
    void CurrentPageChanged(int page);
    void ZoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void relayout();
    void applyZoom(double zoom);
    double fitZoom(Fit fit) const;
    double maxZoom() const;
    double pageTop(int page) const;  // in content pixels
    int pageAt(double contentY) const;
    int mostVisiblePage() const;
    void setCurrent(int page);
    QRectF contentRect(int page) const;
    QRectF matchRect() const;

    const PreparedReport* report_ = nullptr;
    std::vector<double> heightsAbove_{0.0};  // mm of the pages above each page; one more for the end
    double widestMm_ = 0;
    double zoom_ = 1;
    Fit fit_ = Fit::None;
    int current_ = 0;
    bool scrollingToPage_ = false;
    int matchPage_ = -1;
    Rect matchBox_;
};

}  // namespace rpt
