/*
 * Keeps the list's images as same-sized ARGB pieces whose transparency lies in alpha. Each Add
 * variant turns its source into ARGB with the transparent pixels zeroed, cuts it into Width-wide
 * pieces and then calls Changed, which tells every registered change link and then OnChange.
 * Change links and the list point at each other, and each side's destructor breaks that tie so
 * neither keeps a pointer to a freed object. Data and SetData store the whole list as one PNG
 * strip for stored forms.
 */
#include "ui/ImgList.h"

#include <QBuffer>
#include <QPainter>
#include <algorithm>
#include <functional>

#include "ui/TypInfo.h"

// Leaves the list, so a later Changed does not call into this freed link.
TChangeLink::~TChangeLink() {
    if (m_sender) m_sender->UnRegisterChanges(this);
}

TCustomImageList::TCustomImageList(TComponent* owner) : TComponent(owner) {}

TCustomImageList::~TCustomImageList() {
    // Clears each link's sender, so a link freed after the list does not try to unregister from
    // it.
    for (TChangeLink* link : m_links) link->m_sender = nullptr;
}

void TCustomImageList::SetWidth(int width) {
    // Zero, negative and unchanged sizes are ignored. A real change drops every image, since each
    // was cut at the old size, and Clear then notifies.
    if (width == m_width || width <= 0) return;
    m_width = width;
    Clear();
}

void TCustomImageList::SetHeight(int height) {
    if (height == m_height || height <= 0) return;
    m_height = height;
    Clear();
}

void TCustomImageList::Changed() {
    // While IsLoading holds, no link and no OnChange handler is told of the change.
    if (IsLoading()) return;
    // Iterates over a copy, so a handler that registers or unregisters links does not disturb the
    // loop.
    for (TChangeLink* link : std::vector<TChangeLink*>(m_links))
        if (link->OnChange) link->OnChange(this);
    if (OnChange) OnChange(this);
}

void TCustomImageList::AddPieces(const QImage& strip) {
    // Pieces are taken left to right, and columns narrower than Width at the end are dropped. For
    // example, a 40-pixel strip at Width 16 gives pieces at x 0 and 16 and loses the last 8
    // columns.
    for (int x = 0; x + m_width <= strip.width(); x += m_width)
        m_images.push_back(strip.copy(x, 0, m_width, m_height).convertToFormat(QImage::Format_ARGB32));
}

namespace {
// Returns an ARGB copy in which every pixel the predicate picks becomes 0, which is fully
// transparent.
QImage Masked(const QImage& image, const std::function<bool(int, int, QRgb)>& transparent) {
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            if (transparent(x, y, line[x])) line[x] = 0;
    }
    return result;
}
}  // namespace

int TCustomImageList::Add(const TBitmap* image, const TBitmap* mask) {
    if (!image || image->Empty()) throw EInvalidOperation("Invalid image");
    // Count before adding is the index of the first new piece. If the bitmap is narrower than
    // Width, nothing is added and the returned index equals Count.
    int first = Count();
    QImage source = image->ToQImage();
    if (mask && !mask->Empty()) {
        const QImage& bits = mask->ToQImage();
        source = Masked(source, [&bits](int x, int y, QRgb) {
            // A mask pixel with any non-black colour makes the image pixel transparent. Image
            // pixels beyond the mask's size stay opaque.
            return x < bits.width() && y < bits.height() && (bits.pixel(x, y) & 0xFFFFFF) != 0;
        });
    }
    AddPieces(source);
    Changed();
    return first;
}

int TCustomImageList::AddMasked(const TBitmap* image, TColor maskColor) {
    if (!image || image->Empty()) throw EInvalidOperation("Invalid image");
    int first = Count();
    // clDefault takes the bitmap's own transparent colour. Only the 24 colour bits are compared,
    // so alpha never decides a match.
    QRgb key = ToQColor(maskColor == clDefault ? image->TransparentColor() & 0xFFFFFF : maskColor).rgb() & 0xFFFFFF;
    AddPieces(Masked(image->ToQImage(), [key](int, int, QRgb p) { return (p & 0xFFFFFF) == key; }));
    Changed();
    return first;
}

int TCustomImageList::AddIcon(const TIcon* icon) {
    if (!icon || icon->Empty()) throw EInvalidOperation("Invalid image");
    // An icon is stretched to the list size rather than cut, so it always adds exactly one image.
    m_images.push_back(icon->ToQImage().scaled(m_width, m_height).convertToFormat(QImage::Format_ARGB32));
    Changed();
    return Count() - 1;
}

void TCustomImageList::Replace(int index, const TBitmap* image, const TBitmap* mask) {
    if (index < 0 || index >= Count()) throw EInvalidOperation("Invalid image list index");
    // Add runs against an emptied list to reuse its cutting and masking. Only the first piece it
    // makes is kept, or a null image if it made none, and the saved images are then put back with
    // that one in place.
    std::vector<QImage> saved = m_images;
    m_images.clear();
    Add(image, mask);
    QImage replacement = m_images.empty() ? QImage() : m_images.front();
    m_images = saved;
    m_images[static_cast<std::size_t>(index)] = replacement;
    Changed();
}

void TCustomImageList::Delete(int index) {
    if (index < 0 || index >= Count()) throw EInvalidOperation("Invalid image list index");
    m_images.erase(m_images.begin() + index);
    Changed();
}

void TCustomImageList::Clear() {
    m_images.clear();
    Changed();
}

const QImage& TCustomImageList::Image(int index) const {
    if (index < 0 || index >= Count()) throw EInvalidOperation("Invalid image list index");
    return m_images[static_cast<std::size_t>(index)];
}

void TCustomImageList::Draw(TCanvas* canvas, int x, int y, int index, bool enabled) const {
    // Out-of-range indexes and canvases without an image draw nothing, whereas Image throws.
    if (index < 0 || index >= Count() || !canvas->Image()) return;
    QImage image = m_images[static_cast<std::size_t>(index)];
    if (!enabled) {
        // Greyed: every opaque pixel at its grey level, lightened towards the face colour.
        for (int py = 0; py < image.height(); ++py) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(py));
            for (int px = 0; px < image.width(); ++px)
                if (qAlpha(line[px])) {
                    // Grey 0 becomes 128 and grey 255 stays 255, so dark pixels lighten the most;
                    // alpha is kept as it was.
                    int g = 128 + qGray(line[px]) / 2;
                    line[px] = qRgba(g, g, g, qAlpha(line[px]));
                }
        }
    }
    TIcon icon;
    icon.SetQImage(image);
    icon.Draw(canvas, Bounds(x, y, m_width, m_height));
}

void TCustomImageList::GetBitmap(int index, TBitmap* bitmap) const {
    const QImage& image = Image(index);
    // RGB32 has no alpha, so the image is painted over the button face colour.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(ToQColor(clBtnFace));
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    bitmap->SetQImage(flat);
}

void TCustomImageList::RegisterChanges(TChangeLink* link) {
    // A link already here is ignored, and one registered with another list is moved from it first.
    if (std::find(m_links.begin(), m_links.end(), link) != m_links.end()) return;
    if (link->m_sender) link->m_sender->UnRegisterChanges(link);
    link->m_sender = this;
    m_links.push_back(link);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* link) {
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
    // Clears the sender only when it is this list, so unregistering a link that was never here
    // leaves it untouched.
    if (link->m_sender == this) link->m_sender = nullptr;
}

std::string TCustomImageList::Data() const {
    if (m_images.empty()) return std::string();
    // Puts all images side by side on a transparent strip Count times Width wide, the layout
    // AddPieces in SetData cuts apart again.
    QImage strip(m_width * Count(), m_height, QImage::Format_ARGB32);
    strip.fill(0);
    QPainter painter(&strip);
    for (int i = 0; i < Count(); ++i) painter.drawImage(i * m_width, 0, m_images[static_cast<std::size_t>(i)]);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    strip.save(&buffer, "PNG");
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void TCustomImageList::SetData(const std::string& data) {
    // Empty data leaves the list empty. The images are cleared before decoding, so data that fails
    // to load throws with the list already empty.
    m_images.clear();
    if (!data.empty()) {
        QImage strip;
        if (!strip.loadFromData(reinterpret_cast<const uchar*>(data.data()), static_cast<int>(data.size()), "PNG"))
            throw EInvalidGraphic("Image list data is not valid");
        AddPieces(strip);
    }
    Changed();
}

void RegisterImgListClasses() {
    // Bitmap is the published name of the PNG strip; Width and Height are set through the setters,
    // which clear the images.
    TClassRegistrar<TCustomImageList>("TCustomImageList", "TComponent")
        .Color("BkColor", &TCustomImageList::BkColor, &TCustomImageList::SetBkColor)
        .Integer("Height", &TCustomImageList::Height, &TCustomImageList::SetHeight)
        .Integer("Width", &TCustomImageList::Width, &TCustomImageList::SetWidth)
        .Binary("Bitmap", &TCustomImageList::Data, &TCustomImageList::SetData)
        .Event("OnChange", &TCustomImageList::OnChange);
    TClassRegistrar<TImageList>("TImageList", "TCustomImageList").Creatable();
}
