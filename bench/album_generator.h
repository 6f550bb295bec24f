// Deterministic generator of realistic albums for the benchmarks: varied
// titles, artists drawn from a pool, a dozen categories, media, locations,
// prices, and notes and songs of one of two lengths: long (0 to 3000
// characters of notes and 0 to 5000 of songs, albums catalogued in detail)
// or short (0 to 300 and 0 to 500, a quick list). The same seed and length
// always yield the same albums, so every run loads the same catalogue.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "catalog/album_record.h"

namespace gl::bench {

// How much text an album's notes and song list carry.
enum class NotesLength { Long, Short };

inline const char* notesName(NotesLength notes) { return notes == NotesLength::Long ? "long_notes" : "short_notes"; }

class AlbumGenerator {
public:
    explicit AlbumGenerator(std::uint32_t seed = 1801, NotesLength notes = NotesLength::Long)
        : m_random(seed), m_notesScale(notes == NotesLength::Long ? 1 : 10) {
        for (int i = 0; i < 2500; ++i) m_artists.push_back(phrase(1 + below(3), true));
    }

    // Fills the record with the next album; `serial` is its creation order.
    void next(catalog::AlbumRecord& r, std::int32_t serial) {
        r.clear();
        r.TITLE.set(phrase(1 + below(6), true));
        r.CATEGORY.set(kCategories[below(kCategories.size())]);
        r.ARTIST.set(m_artists[skewed(m_artists.size())]);
        r.LOCATION.set("Shelf " + std::to_string(1 + below(40)) + (below(2) ? " left" : " right"));
        r.LENGTH.set(std::to_string(20 + below(60)) + ":" + std::to_string(10 + below(50)));
        r.MEDIA.set(kMedia[below(kMedia.size())]);
        r.VALUE.setHundredths(static_cast<std::int64_t>(below(500000)));
        r.BUYPRICE.setHundredths(static_cast<std::int64_t>(below(300000)));
        r.LABEL.set(phrase(1 + below(2), true) + " Records");
        r.COPYDATE.set(std::to_string(1950 + below(75)));
        if (below(3) == 0) r.ENGINEER.set(phrase(2, true));
        if (below(3) == 0) r.PRODUCER.set(phrase(2, true));
        r.CONDITION.set(kConditions[below(kConditions.size())]);
        if (below(10) == 0) r.LENTTO.set(phrase(2, true));
        if (below(4) == 0) r.RATING.set(std::string(1 + below(5), '*'));
        if (below(2) == 0) r.GRAPHICFILE.set("covers/" + std::to_string(serial) + ".jpg");
        r.CREATEDDATE.set(80000 + static_cast<std::int32_t>(below(3000)));
        r.CREATEDTIME.set(1 + static_cast<std::int32_t>(below(8640000)));
        r.CHANGEDDATE.set(r.CREATEDDATE.get());
        r.CHANGEDTIME.set(r.CREATEDTIME.get());
        r.CONTENTS.set(prose(below(3000 / m_notesScale + 1)));
        r.SONGS.set(songs(below(5000 / m_notesScale + 1)));
        r.BUILDKEYS();
    }

private:
    static constexpr std::array<const char*, 12> kCategories{"Rock",       "Jazz",   "Classical",  "Blues",
                                                             "Folk",       "Soul",   "Pop",        "Country",
                                                             "Electronic", "Reggae", "Soundtrack", "World"};
    static constexpr std::array<const char*, 6> kMedia{"CD", "LP", "Cassette", "SACD", "MiniDisc", "8-Track"};
    static constexpr std::array<const char*, 5> kConditions{"Mint", "Near mint", "Very good", "Good", "Fair"};
    static constexpr std::array<const char*, 48> kWords{
        "blue",   "night",  "river",  "love",    "road",     "fire",   "stone",  "heart", "dream",  "city",
        "rain",   "gold",   "moon",   "train",   "ghost",    "summer", "silver", "dance", "song",   "light",
        "shadow", "wild",   "sweet",  "lonely",  "black",    "white",  "red",    "ocean", "desert", "morning",
        "tears",  "angel",  "devil",  "highway", "radio",    "garden", "storm",  "echo",  "velvet", "thunder",
        "honey",  "mirror", "island", "crystal", "midnight", "sun",    "winter", "blues"};

    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_random); }
    // A few artists have many albums, most have few.
    std::size_t skewed(std::size_t n) {
        const std::size_t a = below(n), b = below(n);
        return a < b ? a : b;
    }
    std::string word(bool capital) {
        std::string w = kWords[below(kWords.size())];
        if (capital) w[0] = static_cast<char>(w[0] - 'a' + 'A');
        return w;
    }
    std::string phrase(std::size_t words, bool capitals) {
        std::string text;
        for (std::size_t i = 0; i < words; ++i) text += (i ? " " : "") + word(capitals);
        return text;
    }
    std::string prose(std::size_t length) {
        std::string text;
        while (text.size() < length) text += phrase(4 + below(10), false) + ". ";
        text.resize(length);
        return text;
    }
    std::string songs(std::size_t length) {
        std::string text;
        for (int track = 1; text.size() < length; ++track) {
            text += std::to_string(track) + ". " + phrase(1 + below(4), true) + " (" + std::to_string(2 + below(6)) +
                    ":" + std::to_string(10 + below(50)) + ")\r\n";
        }
        text.resize(length);
        return text;
    }

    std::mt19937 m_random;
    std::size_t m_notesScale;
    std::vector<std::string> m_artists;
};

}  // namespace gl::bench
