// The registry's tree: every look-up finds what the plain search tree it
// replaced found, through random registrations, removals and deletions by
// package and group; and a package's resources, registered sorted by CRC, no
// longer make it a list.
#include <algorithm>
#include <random>
#include <vector>

#include "bPackageTestEnv.h"

namespace {

// The registry as it was, on records of its own: a plain search tree below
// two fixed records (lower CRCs to the left, equal or higher to the right),
// whose removal hangs the removed record's two subtrees again from the top.
class PlainRegistry {
public:
    PlainRegistry()
    {
        halves_[0].crc = 0x40000000;
        halves_[1].crc = 0xA0000000;
        for (_TBResourceInfo& half : halves_)
            half.type = BRESOURCETYPE_REGISTRY;
    }

    void Insert(_TBResourceInfo* record)
    {
        _TBResourceInfo* node = &halves_[record->crc < 0x80000000 ? 0 : 1];
        for (;;) {
            _TBResourceInfo** link = record->crc < node->crc ? &node->left : &node->right;
            if (!*link) {
                *link = record;
                record->parent = node;
                return;
            }
            node = *link;
        }
    }

    void Remove(_TBResourceInfo* record)
    {
        for (_TBResourceInfo*& cached : cache_)
            if (cached == record)
                cached = nullptr;
        _TBResourceInfo* parent = record->parent;
        (parent->left == record ? parent->left : parent->right) = nullptr;
        for (_TBResourceInfo* child : {record->left, record->right})
            if (child)
                Insert(child);
        record->parent = record->left = record->right = nullptr;
    }

    // The look-up: the last two results, then the record's package, its
    // group and any, each down from the top; then the same with the language
    // suffix.
    _TBResourceInfo* Find(EBResourceType type, uint32_t crc, uint32_t package, unsigned int group,
                          unsigned int flags)
    {
        for (_TBResourceInfo* cached : cache_)
            if (cached && cached->crc == crc && bSamePackageId(cached->packageId, package) &&
                (type == BRESOURCETYPE_ANY || cached->type == type))
                return cached;
        _TBResourceInfo* found = FindOnce(type, crc, package, group, flags);
        if (!found)
            found = FindOnce(type, bContinueCRCWithLanguage(crc, "_"), package, group, flags);
        if (found) {
            cache_[next_] = found;
            next_ ^= 1;
        }
        return found;
    }

private:
    template <typename Accept>
    _TBResourceInfo* Search(uint32_t crc, Accept accept) const
    {
        const _TBResourceInfo* node = &halves_[crc < 0x80000000 ? 0 : 1];
        for (; node; node = crc < node->crc ? node->left : node->right)
            if (node->crc == crc && node->type != BRESOURCETYPE_REGISTRY && accept(node))
                return const_cast<_TBResourceInfo*>(node);
        return nullptr;
    }

    _TBResourceInfo* FindOnce(EBResourceType type, uint32_t crc, uint32_t package, unsigned int group,
                              unsigned int flags) const
    {
        auto typed = [type](const _TBResourceInfo* r) { return type == BRESOURCETYPE_ANY || r->type == type; };
        _TBResourceInfo* found =
            Search(crc, [&](const _TBResourceInfo* r) { return typed(r) && bSamePackageId(r->packageId, package); });
        if (!found && !(flags & BFINDRESOURCE_THISPACKAGE)) {
            found = Search(crc, [&](const _TBResourceInfo* r) {
                return typed(r) && (group == BRESOURCEGROUP_ANY || r->group == group);
            });
            if (!found)
                found = Search(crc, typed);
        }
        return found;
    }

    _TBResourceInfo halves_[2] = {};
    _TBResourceInfo* cache_[2] = {};
    int next_ = 0;
};

class RegistryTree : public bPackageTestEnv {};

// Types whose records have no deleter, so that records made here can be
// registered and deleted.
constexpr EBResourceType kTypes[] = {BRESOURCETYPE_FMSH, BRESOURCETYPE_MATERIAL, BRESOURCETYPE_BLDR,
                                     BRESOURCETYPE_PIXELSHADER};
constexpr uint32_t kPackages[] = {0x100, 0x200, 0x301};
constexpr unsigned int kGroups[] = {1, 2, 3};

TEST_F(RegistryTree, EveryLookUpFindsWhatThePlainTreeFound)
{
    for (uint32_t seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        auto pick = [&random](auto& table) { return table[random() % std::size(table)]; };
        // Few CRCs, so that many records share one; some at the fixed records' own keys.
        std::vector<uint32_t> crcs = {0x40000000, 0x80000000, 0xA0000000, 0x3FFFFFFF, 0xFFFFFFFF, 0};
        while (crcs.size() < 60)
            crcs.push_back(uint32_t(random()));
        const size_t count = 400;
        std::vector<_TBResourceInfo> records(count), plain(count);
        std::vector<bool> live(count, false);
        bInitResources();   // an empty look-up cache, as the reference's
        PlainRegistry reference;
        auto index = [&](const _TBResourceInfo* r, const std::vector<_TBResourceInfo>& of) {
            return r ? int(r - of.data()) : -1;
        };
        auto forget = [&](auto accept) {
            for (size_t i = 0; i < count; i++)
                if (live[i] && accept(plain[i])) {
                    reference.Remove(&plain[i]);
                    live[i] = false;
                }
        };
        for (int step = 0; step < 6000; step++) {
            const size_t i = random() % count;
            const unsigned action = random() % 100;
            if (action < 45 && !live[i]) {
                records[i] = _TBResourceInfo{};
                records[i].crc = pick(crcs);
                _TBPackageIndex package{};
                package.packageId = pick(kPackages);
                bAddGlobalResource(&records[i], &package, pick(kTypes), int(pick(kGroups)));
                plain[i] = records[i];
                plain[i].parent = plain[i].left = plain[i].right = nullptr;
                reference.Insert(&plain[i]);
                live[i] = true;
            } else if (action < 70 && live[i]) {
                bDeleteGlobalResource(&records[i]);
                reference.Remove(&plain[i]);
                live[i] = false;
            } else if (action == 70) {
                const uint32_t package = pick(kPackages);
                const uint32_t mask = 1u << pick(kTypes);
                bDeletePackageResources(package, mask);
                forget([&](const _TBResourceInfo& r) {
                    return (mask & (1u << r.type)) && bSamePackageId(r.packageId, package);
                });
            } else if (action == 71) {
                const unsigned int group = pick(kGroups);
                bDeleteResourceGroup(0xFFFFFFFF, group);
                forget([&](const _TBResourceInfo& r) { return r.group == group; });
            } else {
                const EBResourceType type = random() % 5 ? pick(kTypes) : BRESOURCETYPE_ANY;
                const uint32_t crc = pick(crcs);
                const uint32_t package = pick(kPackages) ^ (random() % 2);
                const unsigned int group = random() % 4 ? pick(kGroups) : BRESOURCEGROUP_ANY;
                const unsigned int flags = random() % 2;
                const int found = index(bkFindResourceByCRC(type, crc, package, group, flags), records);
                const int expected = index(reference.Find(type, crc, package, group, flags), plain);
                if (found != expected) {
                    ADD_FAILURE() << "seed " << seed << " step " << step << ": record " << found << ", not "
                                  << expected;
                    break;
                }
            }
        }
        for (size_t i = 0; i < count; i++)
            if (live[i])
                bDeleteGlobalResource(&records[i]);
        EXPECT_EQ(bResourcesRemain(), 0);
    }
}

// A package's entries come sorted by CRC. Every record of 4,000 registered in
// that order stays within a few dozen steps of the top, and a removed record
// leaves with its links marked.
TEST_F(RegistryTree, ResourcesRegisteredInOrderStayNearTheTop)
{
    const size_t count = 4000;
    std::vector<_TBResourceInfo> records(count);
    _TBPackageIndex package{};
    package.packageId = 0x100;
    for (size_t i = 0; i < count; i++) {
        records[i].crc = 0x10000 + uint32_t(i) * 0x1000;
        bAddGlobalResource(&records[i], &package, BRESOURCETYPE_MATERIAL, 1);
    }
    size_t deepest = 0;
    for (const _TBResourceInfo& record : records) {
        size_t depth = 0;
        for (const _TBResourceInfo* node = &record; node->parent; node = node->parent)
            depth++;
        deepest = std::max(deepest, depth);
    }
    EXPECT_LE(deepest, 64u);
    for (size_t i = 0; i < count; i += 2)
        bDeleteGlobalResource(&records[i]);
    EXPECT_EQ(records[0].parent, nullptr);
    EXPECT_EQ(records[0].left, reinterpret_cast<_TBResourceInfo*>(uintptr_t(0xB000BAAA)));
    for (size_t i = 0; i < count; i++)
        EXPECT_EQ(bkFindResourceByCRC(BRESOURCETYPE_MATERIAL, records[i].crc, 0x100, 1, 1),
                  i % 2 ? &records[i] : nullptr)
            << i;
    bDeletePackageResources(0x100, 0xFFFFFFFF);
    EXPECT_EQ(bResourcesRemain(), 0);
}

}   // namespace
