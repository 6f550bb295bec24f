// The album table as SQLite holds it for the benchmarks' baselines: the 31
// data fields as columns and an index for each of the 20 keys that have
// components (NOCASE text where the key is NOCASE, partial where the key is
// OPT), opened with journal_mode=DELETE and synchronous=FULL.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "catalog/album_record.h"

namespace gl::bench {

// The table's columns in the order the CREATE TABLE text and bindAlbum follow, without the leading
// id. Nothing ties the three together by name: the insert is positional, so a field added, dropped
// or moved here has to change in the same place in all of them, or values land in the wrong
// columns.
inline constexpr const char* kColumns[] = {
    "title",       "lenddate",  "buyprice",  "givento",     "dategiven", "category",    "artist",      "lentto",
    "location",    "length",    "media",     "value",       "label",     "copydate",    "engineer",    "custom1",
    "producer",    "custom2",   "condition", "graphicfile", "deleted",   "createddate", "createdtime", "changeddate",
    "changedtime", "artistkey", "titlekey",  "listbystars", "contents",  "rating",      "songs"};
// 31, the number of parameters prepareInsert writes and bindAlbum fills.
inline constexpr int kColumnCount = static_cast<int>(std::size(kColumns));

// As INTEGER PRIMARY KEY, id is SQLite's own row number, so it needs no index of its own. buyprice
// and value are INTEGER because bindAlbum stores them as whole hundredths.
inline const char* kSchema =
    "CREATE TABLE album (id INTEGER PRIMARY KEY, title TEXT, lenddate TEXT, buyprice INTEGER, givento TEXT,"
    " dategiven TEXT, category TEXT, artist TEXT, lentto TEXT, location TEXT, length TEXT, media TEXT,"
    " value INTEGER, label TEXT, copydate TEXT, engineer TEXT, custom1 TEXT, producer TEXT, custom2 TEXT,"
    " condition TEXT, graphicfile TEXT, deleted INTEGER, createddate INTEGER, createdtime INTEGER,"
    " changeddate INTEGER, changedtime INTEGER, artistkey TEXT, titlekey TEXT, listbystars INTEGER,"
    " contents TEXT, rating TEXT, songs TEXT)";

// The 20 keys with components, as indexes: NOCASE text, OPT as a partial
// index that leaves out records whose components are all empty.
inline const char* kIndexes[] = {
    "CREATE INDEX createdkey ON album(createddate, createdtime, deleted)",
    "CREATE INDEX deletekey ON album(deleted) WHERE deleted <> 0",
    "CREATE INDEX giventokey ON album(givento COLLATE NOCASE, title COLLATE NOCASE) WHERE givento <> '' OR title <> ''",
    "CREATE INDEX dategivenkey ON album(dategiven COLLATE NOCASE, title COLLATE NOCASE) WHERE dategiven <> '' OR title <> ''",
    "CREATE INDEX titlekeykey ON album(title COLLATE NOCASE, category COLLATE NOCASE, artist COLLATE NOCASE)"
    " WHERE title <> '' OR category <> '' OR artist <> ''",
    "CREATE INDEX artistkeykey ON album(artist COLLATE NOCASE, title COLLATE NOCASE, category COLLATE NOCASE)"
    " WHERE artist <> '' OR title <> '' OR category <> ''",
    "CREATE INDEX locationkey ON album(location COLLATE NOCASE, title COLLATE NOCASE, category COLLATE NOCASE)"
    " WHERE location <> '' OR title <> '' OR category <> ''",
    "CREATE INDEX mediakey ON album(media COLLATE NOCASE, title COLLATE NOCASE, category COLLATE NOCASE)"
    " WHERE media <> '' OR title <> '' OR category <> ''",
    "CREATE INDEX copydatekey ON album(copydate COLLATE NOCASE, title COLLATE NOCASE) WHERE copydate <> '' OR title <> ''",
    "CREATE INDEX categorykey ON album(category COLLATE NOCASE, title COLLATE NOCASE) WHERE category <> '' OR title <> ''",
    "CREATE INDEX lenttokey ON album(lentto COLLATE NOCASE, title COLLATE NOCASE) WHERE lentto <> '' OR title <> ''",
    "CREATE INDEX custom2key ON album(custom2 COLLATE NOCASE, title COLLATE NOCASE) WHERE custom2 <> '' OR title <> ''",
    "CREATE INDEX lengthkey ON album(length COLLATE NOCASE, title COLLATE NOCASE) WHERE length <> '' OR title <> ''",
    "CREATE INDEX producerkey ON album(producer COLLATE NOCASE, title COLLATE NOCASE) WHERE producer <> '' OR title <> ''",
    "CREATE INDEX engineerkey ON album(engineer COLLATE NOCASE, title COLLATE NOCASE) WHERE engineer <> '' OR title <> ''",
    "CREATE INDEX labelkey ON album(label COLLATE NOCASE, title COLLATE NOCASE) WHERE label <> '' OR title <> ''",
    "CREATE INDEX custom1key ON album(custom1 COLLATE NOCASE, title COLLATE NOCASE) WHERE custom1 <> '' OR title <> ''",
    "CREATE INDEX conditionkey ON album(condition COLLATE NOCASE, title COLLATE NOCASE) WHERE condition <> '' OR title <> ''",
    "CREATE INDEX ratingkey ON album(rating COLLATE NOCASE, title COLLATE NOCASE, artist COLLATE NOCASE)"
    " WHERE rating <> '' OR title <> '' OR artist <> ''",
    "CREATE INDEX valuekey ON album(value, title COLLATE NOCASE) WHERE value <> 0 OR title <> ''",
};

// Runs SQL that returns no rows the caller needs. Any failure ends the process, so a benchmark
// never goes on to time a half-made database.
inline void sql(sqlite3* db, const char* text) {
    char* message = nullptr;
    if (sqlite3_exec(db, text, nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s: %s\n", text, message ? message : "?");
        std::abort();
    }
}

// Opens the database, creating it if there is none, and hands the connection to the caller to
// close. SQLite keeps neither setting in the file, so a connection opened any other way would run
// with its defaults and not be comparable.
inline sqlite3* openSqlite(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::abort();
    sql(db, "PRAGMA journal_mode=DELETE");
    sql(db, "PRAGMA synchronous=FULL");
    return db;
}

// The caller owns the statement and must finalize it before sqlite3_close, which refuses to close
// a connection that still has statements.
inline sqlite3_stmt* prepare(sqlite3* db, const char* text) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, text, -1, &statement, nullptr) != SQLITE_OK) std::abort();
    return statement;
}

// Builds "INSERT INTO album VALUES (NULL,?,?...)" with 31 question marks, which together with the
// NULL match the table's 32 columns. The NULL makes SQLite assign the id.
inline sqlite3_stmt* prepareInsert(sqlite3* db) {
    std::string text = "INSERT INTO album VALUES (NULL";
    for (int i = 0; i < kColumnCount; ++i) text += ",?";
    return prepare(db, (text + ")").c_str());
}

// Fills every parameter of a prepareInsert statement from one record but does not run it. A
// statement that has already been stepped must be reset before it is bound again.
inline void bindAlbum(sqlite3_stmt* s, const catalog::AlbumRecord& r) {
    // SQLite numbers parameters from 1 and both lambdas increment before binding, so TITLE goes to
    // 1, LENDDATE to 2 and SONGS to 31. The order of the calls below is therefore the column
    // mapping.
    int column = 0;
    auto text = [&](const auto& field) {
        const std::string value = field.str();
        // SQLITE_TRANSIENT makes SQLite copy the text at once, needed because value is gone when
        // the lambda returns, before the statement runs.
        sqlite3_bind_text(s, ++column, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    };
    auto number = [&](std::int64_t value) { sqlite3_bind_int64(s, ++column, value); };
    text(r.TITLE);
    text(r.LENDDATE);
    // An amount of 12.50 is stored as 1250, which keeps it exact and lets valuekey sort it as a
    // number.
    number(r.BUYPRICE.hundredths());
    text(r.GIVENTO);
    text(r.DATEGIVEN);
    text(r.CATEGORY);
    text(r.ARTIST);
    text(r.LENTTO);
    text(r.LOCATION);
    text(r.LENGTH);
    text(r.MEDIA);
    number(r.VALUE.hundredths());
    text(r.LABEL);
    text(r.COPYDATE);
    text(r.ENGINEER);
    text(r.CUSTOM1);
    text(r.PRODUCER);
    text(r.CUSTOM2);
    text(r.CONDITION);
    text(r.GRAPHICFILE);
    number(r.DELETED);
    number(r.CREATEDDATE.get());
    number(r.CREATEDTIME.get());
    number(r.CHANGEDDATE.get());
    number(r.CHANGEDTIME.get());
    text(r.ARTISTKEY);
    text(r.TITLEKEY);
    number(r.LISTBYSTARS);
    text(r.CONTENTS);
    text(r.RATING);
    text(r.SONGS);
}

// Makes the table and its indexes in a new database file.
inline void createSqlite(const std::string& path) {
    // The schema has no IF NOT EXISTS, so a table left from an earlier run would make the CREATE
    // abort. The result is ignored because the file may not exist yet.
    std::remove(path.c_str());
    sqlite3* db = openSqlite(path);
    sql(db, kSchema);
    // The indexes exist before the first row does, so each later insert also pays for updating
    // them.
    for (const char* index : kIndexes) sql(db, index);
    sqlite3_close(db);
}

}  // namespace gl::bench
