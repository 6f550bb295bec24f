// The report preview: REPORTPREVIEW shows a run's kept page images either as
// a grid of thumbnails ("No Zoom") or one page at a chosen magnification,
// lets the user page through them, and answers whether they are to be
// printed (it prints nothing itself). PREVIEW:JUMPTOPAGE and
// PREVIEW:SELECTDISPLAY are its two small windows. The arithmetic of the
// thumbnails, the paging and the zoom modes lives in PreviewModel, free of
// windows, so it can be checked on its own.
#pragma once

#include <QRect>
#include <QSize>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/report_engine.h"
#include "platform/widgets/screenshots.h"

namespace gl::ui {

// The seven view modes, numbered as the pop-up zoom menu numbers its choices.
enum class ZoomMode : int { NoZoom = 1, PageWidth, Zoom50, Zoom75, Zoom100, Zoom200, Zoom300 };

// What FILLTHUMBNAILS decides for the thumbnails that exist.
struct ThumbnailFill {
    std::vector<int> pages;         // page shown by thumbnail k at index k - 1; 0 = hidden
    bool setPagingButtons = false;  // only with more than one page
    bool previousEnabled = false;
    bool nextEnabled = false;
    std::string pageText;
};

class PreviewModel {
public:
    // imageSize: natural size of the first page image in dialog units.
    PreviewModel(int imageCount, QSize imageSize);

    std::int32_t IMAGECOUNT = 0;
    std::int32_t IMAGEWIDTH = 0;
    std::int32_t IMAGEHEIGHT = 0;
    double IMAGEASPECTRATIO = 1;
    std::int32_t CURRENTPAGE = 1;
    std::int32_t PAGESACROSS = 1;
    std::int32_t PAGESDOWN = 1;
    std::int32_t DISPLAYEDPAGESACROSS = 0;
    std::int32_t DISPLAYEDPAGESDOWN = 0;
    std::int32_t THUMBNAILSPRESENT = 0;
    std::int32_t THUMBNAILWIDTH = 0;
    std::int32_t THUMBNAILHEIGHT = 0;
    double THUMBNAILASPECTRATIO = 0;
    std::int32_t TOTALXSEPARATION = 0;
    std::int32_t TOTALYSEPARATION = 0;
    std::uint8_t ZOOMNOZOOM = 1;
    std::uint8_t ZOOMPAGEWIDTH = 0;
    std::uint8_t ZOOM50 = 0;
    std::uint8_t ZOOM75 = 0;
    std::uint8_t ZOOM100 = 0;
    std::uint8_t ZOOM200 = 0;
    std::uint8_t ZOOM300 = 0;
    double ZOOMMODIFIER = 1;
    std::uint8_t ZOOMPRESENT = 0;
    std::uint8_t RETURNVALUE = 0;

    // The mode whose flag is set, and choosing one: all flags cleared, the chosen one set.
    ZoomMode mode() const;
    void setMode(ZoomMode mode);
    bool thumbnailView() const { return ZOOMNOZOOM == 1; }

    // Thumbnail view: true when the wanted grid differs from the displayed
    // one, which it then becomes (the thumbnails are rebuilt).
    bool rebuildThumbnails();
    // Leaving the thumbnail view: no thumbnails, so returning rebuilds them.
    void removeThumbnails();

    // Sizes and places the thumbnails in an area of width x height dialog
    // units (the window below its toolbar is height - 18); one rectangle per
    // thumbnail, row by row.
    std::vector<QRect> POSITIONTHUMBNAILS(int windowWidth, int windowHeight);
    ThumbnailFill FILLTHUMBNAILS() const;
    // Sets ZOOMMODIFIER for the mode and returns the zoom status text.
    std::string CONFIGUREZOOMRATIO(int windowWidth);
    // Size of the zoomed page in dialog units.
    QSize zoomedSize() const;
    std::string zoomedPageText() const;

    void GETNEXTPAGE();
    void GETPREVPAGE();
    // Left click on thumbnail k (1-based): its page at page width.
    void clickThumbnail(int k);

    // The pop-up zoom menu text with the current mode marked "+".
    std::string zoomPopupMenu() const;

private:
    std::uint8_t& flag(ZoomMode mode);
};

// A typed spin value outside [low, high] becomes the limit it went past.
int clampToRange(int value, int low, int high);

// Control numbers of PREVIEW:WINDOW.
enum PreviewControl : int {
    kPreviewFileMenu = 1,
    kPreviewPrintItem,
    kPreviewSavePdfItem,
    kPreviewExitItem,
    kPreviewViewMenu,
    kPreviewNextItem,
    kPreviewPreviousItem,
    kPreviewJumpItem,
    kPreviewChangeItem,
    kPreviewZoomMenu,
    kPreviewNoZoomItem,  // the seven zoom items follow in ZoomMode order
    kPreviewPageWidthItem,
    kPreview50Item,
    kPreview75Item,
    kPreview100Item,
    kPreview200Item,
    kPreview300Item,
    kPreviewPrintButton,
    kPreviewExitButton,
    kPreviewZoomButton,
    kPreviewPageLabel,
    kPreviewPageSpin,
    kPreviewAcrossLabel,
    kPreviewAcrossSpin,
    kPreviewDownLabel,
    kPreviewDownSpin,
    kPreviewPageArea,         // where the thumbnails or the zoomed page are drawn
    kPreviewZoomedPage,       // clicks on the zoomed page are reported with this number
    kPreviewThumbnail = 100,  // clicks on thumbnail k are reported as kPreviewThumbnail + k
};

// Status bar parts.
inline constexpr int kPreviewPageTextPart = 2;
inline constexpr int kPreviewZoomTextPart = 3;

// Shows the pages of list (the run's PRINTPREVIEWQUEUE, not changed) and sets
// GLOBALRESPONSE to 1 when the user chose Print, 2 otherwise. An empty list
// shows that no page lies in the chosen range and cannot be printed.
void REPORTPREVIEW(platform::Desktop& desktop, const platform::PageImageList& list, std::int32_t& GLOBALRESPONSE);

// PREVIEW:JUMPTOPAGE: the page chosen with OK, else currentPage.
std::int32_t PREVIEW_JUMPTOPAGE(platform::Desktop& desktop, std::int32_t currentPage, std::int32_t totalPages);
// PREVIEW:SELECTDISPLAY: the spin boxes edit the two counts directly.
void PREVIEW_SELECTDISPLAY(platform::Desktop& desktop, std::int32_t& across, std::int32_t& down);

// Control numbers of the two small windows.
enum JumpControl : int { kJumpPageLabel = 1, kJumpPageSpin, kJumpOk, kJumpCancel };
enum SelectControl : int {
    kSelectFrame = 1,
    kSelectAcrossGroup,
    kSelectAcrossSpin,
    kSelectDownGroup,
    kSelectDownSpin,
    kSelectOk
};

// Screenshot scenes of the demo report: "preview" (a 2 x 2 grid of
// thumbnails), "preview-zoom" (a page at page width), "preview-empty" (no
// page in the chosen range) and "page-range" (Choose Pages to Print).
void addPreviewScreenshots(platform::ScreenshotCatalogue& catalogue);

}  // namespace gl::ui
