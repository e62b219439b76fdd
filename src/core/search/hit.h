// SPDX-License-Identifier: MIT
// What every search finds and how it goes over its dictionaries: one hit, the callback run before
// each dictionary, and the loop that runs it, shared by the shelf's searches (shelf.h) and the
// full-text search (fulltext.h).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace lexivo {

class DictionaryReader;

/// One hit: an entry of the dictionary in a slot.
struct Hit
{
    int32_t Slot = 0;
    int32_t Entry = 0;
    bool operator==(const Hit &) const = default;
};

/// Called before each dictionary a search reaches, with its slot: the window shows the name and
/// lets its events run here. Returns false to stop the search. A slot that is busy or not open
/// after the call is skipped: the reader is looked up again after every call.
using BeforeDictionary = std::function<bool(int32_t slot)>;

/// The reader of a slot that is open and not busy, nullptr otherwise (DictionaryShelf::Reader).
using ReaderLookup = std::function<DictionaryReader *(int32_t slot)>;

/// The loop of a search over its dictionaries: the slots in slotOrder until full() says
/// enough was found; before each, beforeEach, then the slot's reader looked up (whatever ran in
/// the callback may have replaced or released it) and the slot skipped when it has none; then
/// body(slot, reader), which returns false to end the loop there. False when beforeEach stopped
/// the search. (The window includes this header: Qt takes the word "slots" for itself.)
template <typename Full, typename Body>
bool ForEachDictionary(const std::vector<int32_t> &slotOrder, const BeforeDictionary &beforeEach,
                       const ReaderLookup &readerOf, Full full, Body body)
{
    for (const int32_t slot : slotOrder) {
        if (full()) {
            break;
        }
        if (beforeEach && !beforeEach(slot)) {
            return false;
        }
        DictionaryReader *reader = readerOf(slot);
        if (reader == nullptr) {
            continue;
        }
        if (!body(slot, *reader)) {
            break;
        }
    }
    return true;
}

} // namespace lexivo
