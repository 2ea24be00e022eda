// Image lists: equal-sized images kept in one strip with a mask each, drawn transparently
// or greyed. Controls that show a list's images register a change link and are told
// when the list changes; the list does not own its links, a link leaves when freed.
#pragma once

#include <QImage>
#include <vector>

#include "ui/Graphics.h"

class TCustomImageList;

class TChangeLink : public TObject {
public:
    ~TChangeLink() override;
    TCustomImageList* Sender() const { return m_sender; }
    TNotifyEvent OnChange;

private:
    friend class TCustomImageList;
    TCustomImageList* m_sender = nullptr;
};

class TCustomImageList : public TComponent {
public:
    explicit TCustomImageList(TComponent* owner);
    ~TCustomImageList() override;

    int Width() const { return m_width; }
    void SetWidth(int width);
    int Height() const { return m_height; }
    void SetHeight(int height);
    int Count() const { return static_cast<int>(m_images.size()); }
    TColor BkColor() const { return m_bkColor; }
    void SetBkColor(TColor color) { m_bkColor = color; }

    // Adds the images of a bitmap cut into list-sized pieces; mask pixels that are white
    // (1) are transparent. Returns the index of the first image added.
    int Add(const TBitmap* image, const TBitmap* mask);
    // As Add, with the pixels of maskColor transparent.
    int AddMasked(const TBitmap* image, TColor maskColor);
    int AddIcon(const TIcon* icon);
    void Replace(int index, const TBitmap* image, const TBitmap* mask);
    void Delete(int index);
    void Clear();
    void Draw(TCanvas* canvas, int x, int y, int index, bool enabled = true) const;
    void GetBitmap(int index, TBitmap* bitmap) const;
    const QImage& Image(int index) const;

    void RegisterChanges(TChangeLink* link);
    void UnRegisterChanges(TChangeLink* link);

    // Stored forms keep the images as one PNG strip.
    std::string Data() const;
    void SetData(const std::string& data);

    TNotifyEvent OnChange;

private:
    void Changed();
    void AddPieces(const QImage& strip);
    int m_width = 16;
    int m_height = 16;
    TColor m_bkColor = clNone;
    std::vector<QImage> m_images;  // ARGB, transparency in alpha
    std::vector<TChangeLink*> m_links;
};

class TImageList : public TCustomImageList {
public:
    using TCustomImageList::TCustomImageList;
};

void RegisterImgListClasses();
