// TIconList: an ordered list of icons (an entry may be empty) that owns its icons and
// tells its owner through OnChange when the list or any icon's image changes. Stored
// forms keep it as one property of raw bytes, "Icons": the entry count, then for each
// entry its size and its icon in the .ico format (size 0 for an empty entry), all
// 32-bit little-endian. The tray icon animates through one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/Graphics.h"

class TIconList : public TPersistent {
public:
    TIconList();
    ~TIconList() override;

    int Count() const { return static_cast<int>(m_icons.size()); }
    // The entry's icon, or nullptr for an empty entry; EListError out of range.
    TIcon* Icons(int Index) const;
    // The entry takes a copy of Icon's image (Index = Count appends).
    void SetIcons(int Index, const TIcon* Icon);

    // Appends a copy of Icon (an empty icon for nullptr); returns its index.
    int Add(const TIcon* Icon);
    // Appends or inserts the icon resource ResName of Instance (LoadIconResource); an
    // unknown resource gives an empty icon.
    int AddResource(std::uintptr_t Instance, const std::string& ResName);
    void Insert(int Index, const TIcon* Icon);
    void InsertResource(int Index, std::uintptr_t Instance, const std::string& ResName);
    void Delete(int Index);
    void Clear();
    void Exchange(int Index1, int Index2);
    void Move(int CurIndex, int NewIndex);
    // The index of that very icon object, or -1.
    int IndexOf(const TIcon* Icon) const;

    // Nestable; the end of the outermost bracket always tells OnChange once.
    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();

    // The other list's entries copied, a single icon as the only entry, nullptr empties.
    void Assign(const TPersistent* Source) override;

    // The stored "Icons" value; reading replaces the entries, telling OnChange once.
    std::string IconsData() const;
    void SetIconsData(const std::string& Data);

    TNotifyEvent OnChange;

protected:
    virtual void Changed();

private:
    void CheckIndex(int Index, int Limit) const;
    // Appends the icon object itself (nullptr: an empty entry), hooked to the list.
    void AddIcon(std::unique_ptr<TIcon> Icon);
    // Inserts the icon object itself at Index, hooked to the list.
    void InsertIcon(int Index, std::unique_ptr<TIcon> Icon);
    void Hook(TIcon* Icon);

    std::vector<std::unique_ptr<TIcon>> m_icons;
    int m_updateCount = 0;
};

void RegisterIconListClasses();
