/*
 * Checks two holders shared between threads: a registry of widget pointers keyed by endpoint, and
 * a single replaceable string. The first tests run on one thread and fix what storing, extending,
 * deleting and destroying a widget do to a record. The last two run a writer thread beside the
 * reading main thread, with one flag to release the writer and another to end the reading, and
 * count each value that is not whole.
 */
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "ui/helpers/refresh_registry.h"
#include "ui/helpers/refresh_type.h"

namespace stakeboard::ui {
namespace {

TEST(PeerRefreshObjectMapTest, AddingFieldsStoresANewRecord) {
    PeerRefreshObjectRegistry map;
    TextObject height;
    TextObject detailHeight;
    PeerRefreshObjects row;
    row.PeerList_BlockHeight = &height;
    map.Store("1.2.3.4:80", row);
    // Held across the Extend below, so that the old record can be compared with its successor.
    const PeerRefreshObjectRegistry::Record before = map.Load("1.2.3.4:80");
    ASSERT_TRUE(before);

    map.Extend("1.2.3.4:80", [&](PeerRefreshObjects& record) { record.PeerInfo_BlockHeight = &detailHeight; });
    const PeerRefreshObjectRegistry::Record after = map.Load("1.2.3.4:80");
    // The record already handed out is untouched; the new one carries both pages' fields.
    EXPECT_EQ(before->PeerInfo_BlockHeight, nullptr);
    EXPECT_EQ(after->PeerList_BlockHeight, &height);
    EXPECT_EQ(after->PeerInfo_BlockHeight, &detailHeight);

    // Without a record, the adding page's fields alone.
    map.Extend("5.6.7.8:80", [&](PeerRefreshObjects& record) { record.PeerInfo_BlockHeight = &detailHeight; });
    EXPECT_EQ(map.Load("5.6.7.8:80")->PeerList_BlockHeight, nullptr);

    // A new peer-row record replaces everything, dropping the detail page's fields.
    map.Store("1.2.3.4:80", row);
    EXPECT_EQ(map.Load("1.2.3.4:80")->PeerInfo_BlockHeight, nullptr);
    map.Delete("1.2.3.4:80");
    EXPECT_FALSE(map.Load("1.2.3.4:80"));
    EXPECT_EQ(map.Size(), 1u);
}

TEST(PeerRefreshObjectMapTest, DestroyedWidgetsReadAsAbsent) {
    PeerRefreshObjectRegistry map;
    // Allocated by hand because the test must destroy the object while the record still refers to
    // it.
    auto* gone = new TextObject;
    PeerRefreshObjects row;
    row.PeerList_POSTUsedTime = gone;
    map.Store("k", row);
    delete gone;
    EXPECT_TRUE(map.Load("k")->PeerList_POSTUsedTime.isNull());
}

// A reader running beside a writer sees whole records only: every field of one generation.
TEST(PeerRefreshObjectMapTest, ConcurrentReadersNeverSeeAMixedRecord) {
    PeerRefreshObjectRegistry map;
    TextObject a;
    TextObject b;
    // All five fields get the same pointer, so a record put together from two stores would show as
    // pointers that differ.
    const auto record = [](TextObject* text) {
        PeerRefreshObjects r;
        r.PeerList_BlockHeight = text;
        r.PeerList_HighestBlock = text;
        r.PeerList_POSTUsedTime = text;
        r.PeerList_PeerRole = text;
        r.PeerInfo_MasterAddr = text;
        return r;
    };
    // The four keys exist before the writer starts and it stores under no others, so the size must
    // still be 4 at the end.
    for (int i = 0; i < 4; ++i) {
        map.Store("peer" + std::to_string(i), record(&a));
    }
    std::atomic<bool> stop{false};
    std::atomic<bool> reading{false};
    std::thread writer([&] {
        // Holds the writer back until the main thread is about to read, so that the stores and
        // reads have a chance to overlap.
        while (!reading) {
            std::this_thread::yield();
        }
        for (int i = 0; i < 20000; ++i) {
            map.Store("peer" + std::to_string(i % 4), record(i % 2 == 0 ? &a : &b));
        }
        stop = true;
    });
    long mixed = 0;
    long seen = 0;
    reading = true;
    while (!stop) {
        map.Range([&](const std::string&, const PeerRefreshObjectRegistry::Record& r) {
            ++seen;
            TextObject* first = r->PeerList_BlockHeight.data();
            mixed += (r->PeerList_HighestBlock.data() != first || r->PeerList_POSTUsedTime.data() != first ||
                      r->PeerList_PeerRole.data() != first || r->PeerInfo_MasterAddr.data() != first)
                         ? 1
                         : 0;
        });
    }
    // Joined before the checks; destroying a std::thread that is still joinable would terminate
    // the program.
    writer.join();
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(map.Size(), 4u);
    EXPECT_GT(seen, 0);
}

TEST(RefresTypeValue, ReplacedWholeUnderConcurrentReads) {
    AtomicValue<QString> value(OverviewTitle);
    std::atomic<bool> stop{false};
    std::atomic<bool> reading{false};
    std::thread writer([&] {
        while (!reading) {
            std::this_thread::yield();
        }
        for (int i = 0; i < 20000; ++i) {
            // The last round is i = 19999, which is odd, so the value left behind is
            // OverviewTitle, as the final check expects.
            value.Store(i % 2 == 0 ? PeersTitle : OverviewTitle);
        }
        stop = true;
    });
    long other = 0;
    long reads = 0;
    reading = true;
    // The body runs before stop is tested, so there is at least one read even if the writer has
    // already finished.
    do {
        // The string is copied within this expression, while the temporary returned by Load() is
        // still alive.
        const QString read = *value.Load();
        other += read == PeersTitle || read == OverviewTitle ? 0 : 1;
        ++reads;
    } while (!stop);
    writer.join();
    EXPECT_EQ(other, 0);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(*value.Load(), OverviewTitle);
}

}  // namespace
}  // namespace stakeboard::ui
