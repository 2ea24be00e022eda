/*
 * Keeps the list's entries as owned icon objects, each hooked so that a change to its image
 * reaches Changed, which tells OnChange unless an update bracket is open. Every edit checks its
 * index, changes the vector and calls Changed. Clear, Assign, SetIcons and SetIconsData bracket
 * their steps so OnChange hears once at the end, and their catch blocks close the bracket before
 * rethrowing. IconsData writes the stored value and SetIconsData reads it back through
 * TIconsReader.
 */
#include "controls/IconList.h"

#include <algorithm>
#include <cstdint>

#include "ui/Streams.h"
#include "ui/TypInfo.h"

namespace {

// Appends Value as four bytes, lowest first: 258 gives 02 01 00 00.
void PutInt32(std::string& out, std::int32_t value) {
    auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// Reads the stored value front to back; running short of bytes is a read error.
class TIconsReader {
public:
    explicit TIconsReader(const std::string& data) : m_data(data) {}
    std::int32_t Int32() {
        Need(4);
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(m_data[m_pos + i])) << (8 * i);
        m_pos += 4;
        return static_cast<std::int32_t>(bits);
    }
    std::string Bytes(std::size_t count) {
        Need(count);
        std::string bytes = m_data.substr(m_pos, count);
        m_pos += count;
        return bytes;
    }

private:
    // m_pos never passes the size, so the subtraction cannot wrap; a size field larger than what
    // is left stops here instead of reading past the data.
    void Need(std::size_t count) const {
        if (m_data.size() - m_pos < count) throw EReadError("Stream read error");
    }
    // A reference: the string must outlive the reader, as Data does in SetIconsData.
    const std::string& m_data;
    std::size_t m_pos = 0;
};

}  // namespace

TIconList::TIconList() = default;

// Each icon's hook captures this; clearing them first means no icon can call into the list once
// its destruction has begun.
TIconList::~TIconList() {
    for (auto& icon : m_icons)
        if (icon) icon->OnChange = nullptr;
}

// Callers pass Count() where the entry must exist, and Count() + 1 where Index may also be the
// end, as for appends and inserts.
void TIconList::CheckIndex(int Index, int Limit) const {
    if (Index < 0 || Index >= Limit) throw EListError(Format("List index out of bounds (%d)", Index));
}

void TIconList::Hook(TIcon* Icon) {
    // Replaces whatever handler the icon had before.
    if (Icon) Icon->OnChange = [this](TObject*) { Changed(); };
}

void TIconList::Changed() {
    if (m_updateCount == 0 && OnChange) OnChange(this);
}

void TIconList::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate does not go below zero and still notifies.
    if (m_updateCount > 0) --m_updateCount;
    if (m_updateCount == 0) Changed();
}

TIcon* TIconList::Icons(int Index) const {
    CheckIndex(Index, Count());
    return m_icons[static_cast<std::size_t>(Index)].get();
}

void TIconList::SetIcons(int Index, const TIcon* Icon) {
    CheckIndex(Index, Count() + 1);
    BeginUpdate();
    try {
        // Add appends a new empty icon. An existing entry can still be null after SetIconsData
        // read a size of 0, hence the check below.
        if (Index == Count()) Add(nullptr);
        auto& entry = m_icons[static_cast<std::size_t>(Index)];
        if (!entry) entry = std::make_unique<TIcon>();
        Hook(entry.get());
        entry->Assign(Icon);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TIconList::AddIcon(std::unique_ptr<TIcon> Icon) {
    Hook(Icon.get());
    m_icons.push_back(std::move(Icon));
    Changed();
}

int TIconList::Add(const TIcon* Icon) {
    auto copy = std::make_unique<TIcon>();
    if (Icon) copy->Assign(Icon);
    AddIcon(std::move(copy));
    return Count() - 1;
}

namespace {

std::unique_ptr<TIcon> ResourceIcon(std::uintptr_t Instance, const std::string& ResName) {
    auto icon = std::make_unique<TIcon>();
    LoadIconResource(icon.get(), Instance, ResName);
    return icon;
}

}  // namespace

int TIconList::AddResource(std::uintptr_t Instance, const std::string& ResName) {
    AddIcon(ResourceIcon(Instance, ResName));
    return Count() - 1;
}

void TIconList::InsertIcon(int Index, std::unique_ptr<TIcon> Icon) {
    // Checked before the hook is set: on a bad index the icon is destroyed with its unique_ptr,
    // never hooked.
    CheckIndex(Index, Count() + 1);
    Hook(Icon.get());
    m_icons.insert(m_icons.begin() + Index, std::move(Icon));
    Changed();
}

void TIconList::Insert(int Index, const TIcon* Icon) {
    auto copy = std::make_unique<TIcon>();
    if (Icon) copy->Assign(Icon);
    InsertIcon(Index, std::move(copy));
}

void TIconList::InsertResource(int Index, std::uintptr_t Instance, const std::string& ResName) {
    InsertIcon(Index, ResourceIcon(Instance, ResName));
}

void TIconList::Delete(int Index) {
    CheckIndex(Index, Count());
    auto& entry = m_icons[static_cast<std::size_t>(Index)];
    // Unhooked first, so the icon the erase destroys cannot reach the list.
    if (entry) entry->OnChange = nullptr;
    m_icons.erase(m_icons.begin() + Index);
    Changed();
}

void TIconList::Clear() {
    // Deleting from the end moves no other entry, and the bracket turns the many Changed calls
    // into one; an empty list still notifies once.
    BeginUpdate();
    while (!m_icons.empty()) Delete(Count() - 1);
    EndUpdate();
}

void TIconList::Exchange(int Index1, int Index2) {
    CheckIndex(Index1, Count());
    CheckIndex(Index2, Count());
    std::swap(m_icons[static_cast<std::size_t>(Index1)], m_icons[static_cast<std::size_t>(Index2)]);
    Changed();
}

// Both indices must name existing entries, and NewIndex counts in the list without the moved
// entry: Move(0, 2) on A, B, C erases A to leave B, C, then inserts it at 2, giving B, C, A.
void TIconList::Move(int CurIndex, int NewIndex) {
    CheckIndex(CurIndex, Count());
    CheckIndex(NewIndex, Count());
    std::unique_ptr<TIcon> icon = std::move(m_icons[static_cast<std::size_t>(CurIndex)]);
    m_icons.erase(m_icons.begin() + CurIndex);
    m_icons.insert(m_icons.begin() + NewIndex, std::move(icon));
    Changed();
}

// Compares pointers, not images; a nullptr Icon finds the first null entry.
int TIconList::IndexOf(const TIcon* Icon) const {
    for (int i = 0; i < Count(); ++i)
        if (m_icons[static_cast<std::size_t>(i)].get() == Icon) return i;
    return -1;
}

void TIconList::Assign(const TPersistent* Source) {
    const auto* list = dynamic_cast<const TIconList*>(Source);
    const auto* icon = dynamic_cast<const TIcon*>(Source);
    // Only another list, a single icon or nullptr is taken; anything else goes to the base Assign.
    if (Source && !list && !icon) {
        TPersistent::Assign(Source);  // "cannot assign"
        return;
    }
    if (!Source) {
        Clear();
        return;
    }
    BeginUpdate();
    try {
        Clear();
        // Add copies each image, so a null entry of the source becomes an empty icon here.
        if (list)
            for (const auto& entry : list->m_icons) Add(entry.get());
        else
            Add(icon);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Example: two entries, the first empty and the second saving to n bytes, give count 2, size 0,
// size n, then the n bytes: 12 + n bytes in all.
std::string TIconList::IconsData() const {
    std::string data;
    PutInt32(data, Count());
    for (const auto& icon : m_icons) {
        // Null and empty icons both write size 0, so both read back as null entries.
        if (!icon || icon->Empty()) {
            PutInt32(data, 0);
            continue;
        }
        std::string bytes = icon->SaveToBytes();
        PutInt32(data, static_cast<std::int32_t>(bytes.size()));
        data += bytes;
    }
    return data;
}

void TIconList::SetIconsData(const std::string& Data) {
    TIconsReader reader(Data);
    BeginUpdate();
    try {
        Clear();
        // A negative count reads as no entries.
        const std::int32_t count = reader.Int32();
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int32_t size = reader.Int32();
            // A size of 0 or less gives a null entry.
            if (size <= 0) {
                AddIcon(nullptr);
                continue;
            }
            auto icon = std::make_unique<TIcon>();
            icon->LoadFromBytes(reader.Bytes(static_cast<std::size_t>(size)));
            AddIcon(std::move(icon));
        }
    } catch (...) {
        // Entries read before the error stay in the list; the bracket is still closed and OnChange
        // told.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void RegisterIconListClasses() {
    // Registers once however often it is called; the Icons value is stored only when the list has
    // entries.
    static bool registered = false;
    if (registered) return;
    registered = true;
    TClassRegistrar<TIconList>("TIconList", "TPersistent")
        .Binary("Icons", &TIconList::IconsData, &TIconList::SetIconsData)
        .StoredWhen([](TIconList* List) { return List->Count() > 0; });
}
