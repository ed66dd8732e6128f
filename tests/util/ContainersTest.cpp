/*
 * Checks an array list and two string-keyed hash maps, above all who frees the stored objects.
 * Item writes its value into a shared set when destroyed, so a test can compare that set after
 * each step and see exactly what a container has freed. The set must outlive the containers and
 * items, which is why it is declared before them. The string-to-string map stores no objects and
 * is tested for its key and value rules instead.
 */
#include "util/Containers.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace senvara::util;

namespace {

// Remembers which items were destroyed.
struct Item {
    // The set is borrowed, not owned. Being a set, it shows that a value was freed but not how
    // often, and two items of equal value look alike.
    Item(int v, QSet<int> *freed) : value(v), freed(freed) {}
    ~Item() { freed->insert(value); }
    int value;
    QSet<int> *freed;
};

TEST(ArrayList, NegativeIndicesAndUniqueAdd)
{
    QSet<int> freed;
    // The constructor's true makes the list own its items, so they need no delete in the test.
    TArrayList<Item> list(true);
    Item *a = new Item(1, &freed), *b = new Item(2, &freed), *c = new Item(3, &freed);
    EXPECT_TRUE(list.Add(a));
    EXPECT_TRUE(list.Add(b, true));
    // The second argument asks for uniqueness: b is already present and is refused, leaving the
    // count unchanged. Null is refused even without it.
    EXPECT_FALSE(list.Add(b, true));
    EXPECT_FALSE(list.Add(nullptr));
    EXPECT_TRUE(list.Add(c));
    ASSERT_EQ(list.Count(), 3);
    // A negative index counts from the end: with three items, -1 means 3 - 1 = 2, which is c, and
    // -3 means 0. Since -4 would give -1, it yields null, as does 3, one past the end.
    EXPECT_EQ(list.Get(-1), c);
    EXPECT_EQ(list.Get(-3), a);
    EXPECT_EQ(list.Get(-4), nullptr);
    EXPECT_EQ(list.Get(3), nullptr);
    EXPECT_EQ(list.IndexOf(b), 1);
    EXPECT_EQ(list.IndexOf(nullptr), -1);

    TArrayList<Item> borrowed(false);
    // The same pointer is now in both lists, so borrowed must not free it, or the owning list
    // would free it again.
    borrowed.Add(a);
    borrowed.Add(a); // not unique: twice
    EXPECT_EQ(borrowed.Count(), 2);
    EXPECT_TRUE(borrowed.Delete(-1));
    borrowed.Clear();
    EXPECT_TRUE(freed.isEmpty()); // a non-owning list frees nothing

    EXPECT_FALSE(list.Delete(5));
    // With three items -2 is index 1. Deleting b frees it and moves c down to that index.
    EXPECT_TRUE(list.Delete(-2)); // b
    EXPECT_EQ(freed, QSet<int>{2});
    EXPECT_EQ(list.Get(1), c);
    list.Clear();
    EXPECT_EQ(freed, (QSet<int>{1, 2, 3}));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(ArrayList, GrowsInTheFixedSteps)
{
    // A negative starting capacity is taken as 0.
    TArrayList<int> list(false, -5);
    EXPECT_EQ(list.Capacity(), 0);
    int x = 0;
    QList<int> capacities;
    for (int i = 0; i < 118; ++i) {
        list.Add(&x);
        if (capacities.isEmpty() || capacities.last() != list.Capacity())
            capacities << list.Capacity();
    }
    // Capacity grows by 4 up to 12, then by 16 up to 76, then by a quarter rounded down: 76 + 19 =
    // 95 and 95 + 23 = 118. The 118 adds just fill the last step.
    EXPECT_EQ(capacities, (QList<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
}

TEST(ArrayList, SortsByTheCompareFunction)
{
    QSet<int> freed;
    TArrayList<Item> list(true);
    for (int v : {5, 3, 9, 1, 3, 7, 2, 8})
        list.Add(new Item(v, &freed));
    // A negative result puts the left item first. The value 3 occurs twice, so equal items must
    // both survive the sort.
    list.Sort([](Item *l, Item *r) { return double(l->value - r->value); });
    QList<int> order;
    for (Item *i : list)
        order << i->value;
    EXPECT_EQ(order, (QList<int>{1, 2, 3, 3, 5, 7, 8, 9}));
    // A compare that is no order at all must not run off the list.
    list.Sort([](Item *, Item *) { return -1.0; });
    EXPECT_EQ(list.Count(), 8);
    TArrayList<Item> empty;
    empty.Sort([](Item *, Item *) { return 0.0; });
}

TEST(StrHashMap, CaseInsensitiveKeysAndOwnership)
{
    QSet<int> freed;
    {
        TStrHashMap<Item> map(true, 8);
        Item *first = new Item(1, &freed);
        // This first spelling is the one Keys reports later, even after a Put under matId replaces
        // the object.
        map.Put(QStringLiteral("MATID"), first);
        EXPECT_EQ(map.Get(QStringLiteral("matid")), first);
        bool found = false;
        EXPECT_EQ(map.TryGet(QStringLiteral("MatId"), found), first);
        EXPECT_TRUE(found);
        EXPECT_EQ(map.TryGet(QStringLiteral("other"), found), nullptr);
        EXPECT_FALSE(found);

        map.Put(QStringLiteral("matid"), first); // the same object again: kept alive
        EXPECT_TRUE(freed.isEmpty());
        // A different object under an equal key replaces the old one, and the owning map frees
        // that one.
        map.Put(QStringLiteral("matId"), new Item(2, &freed));
        EXPECT_EQ(freed, QSet<int>{1});
        EXPECT_EQ(map.Count(), 1);
        EXPECT_EQ(map.Keys(), QStringList{QStringLiteral("MATID")});

        map.Put(QStringLiteral("名称"), new Item(3, &freed));
        // With false the map gives the object up unfreed and the caller must delete it; with true,
        // as below, the map frees it and returns null.
        Item *kept = map.Remove(QStringLiteral("名称"), false);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->value, 3);
        delete kept;
        EXPECT_EQ(map.Remove(QStringLiteral("MATID"), true), nullptr);
        EXPECT_EQ(freed, (QSet<int>{1, 2, 3}));
        map.Put(QStringLiteral("x"), new Item(4, &freed));
    }
    EXPECT_TRUE(freed.contains(4)); // freed with the map

    TStrHashMap<Item> borrowed(false);
    Item stack(5, &freed);
    // A stack object may go only into a map that does not own its items.
    borrowed.Put(QStringLiteral("a"), &stack);
    EXPECT_EQ(borrowed.Remove(QStringLiteral("A")), &stack);
}

TEST(StrStrHashMap, ExactKeysAndNoEmptyValues)
{
    // Odd bucket counts, even zero and negative ones, must still give a working map with at least
    // one bucket.
    for (int buckets : {16, 1, 0, -3}) {
        TStrStrHashMap map(buckets);
        map.Put(QStringLiteral("M001"), QStringLiteral("12.5"));
        map.Put(QStringLiteral("m001"), QStringLiteral("3"));
        map.Put(QStringLiteral("M002"), QString());
        map.Put(QString(), QStringLiteral("x"));
        // Four puts leave two entries: M001 and m001 are separate keys, while an empty value or an
        // empty key is not stored.
        EXPECT_EQ(map.Count(), 2);
        EXPECT_EQ(map.Get(QStringLiteral("M001")), QStringLiteral("12.5"));
        EXPECT_EQ(map.Get(QStringLiteral("m001")), QStringLiteral("3"));
        EXPECT_EQ(map.Get(QStringLiteral("M002")), QString());
        map.Put(QStringLiteral("M001"), QStringLiteral("20"));
        EXPECT_EQ(map.Get(QStringLiteral("M001")), QStringLiteral("20"));
        // With far more keys than the buckets asked for, lookups have to cope with keys that share
        // a bucket or with a table that grows.
        for (int i = 0; i < 300; ++i)
            map.Put(QStringLiteral("K%1").arg(i), QString::number(i));
        EXPECT_EQ(map.Get(QStringLiteral("K299")), QStringLiteral("299"));
        map.Clear();
        EXPECT_EQ(map.Count(), 0);
        EXPECT_EQ(map.Get(QStringLiteral("M001")), QString());
        EXPECT_GE(map.BucketCount(), 1);
    }
}

} // namespace
