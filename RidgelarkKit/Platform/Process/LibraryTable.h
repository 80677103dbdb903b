#pragma once
// A shared library opened on first use, with a table of the functions taken from it. The program
// does not link such a library, so it is neither loaded nor relocated at start-up; a feature that
// needs it opens it when it first runs and keeps it for the rest of the process.
//
//   struct Gio {
//       decltype(&::g_settings_new) g_settings_new = nullptr;
//   };
//   const Gio* gio()
//   {
//       static const Gio* table = LibraryTable::load<Gio>("libgio-2.0.so.0", [](LibraryTable& lib, Gio& t) {
//           LIBRARY_FUNCTION(lib, t, g_settings_new);
//       });
//       return table;
//   }
//
// Each slot has the declared type of the function (decltype of the header's declaration), so the
// compiler checks every call against the library's own signature.
#include <QString>
#include <functional>

class LibraryTable {
public:
    // Opens `file` (dlopen with lazy binding, symbols kept local); the library is never closed.
    explicit LibraryTable(const char* file);
    LibraryTable(const LibraryTable&) = delete;
    LibraryTable& operator=(const LibraryTable&) = delete;

    const char* file() const { return file_; }
    bool isOpen() const { return handle_ != nullptr; }
    // Why the library or a function could not be had; empty while all went well.
    const QString& error() const { return error_; }
    bool complete() const { return handle_ && error_.isEmpty(); }

    // Fills `slot` with the function `name`; a missing function leaves it null and sets error().
    template <typename Fn>
    void bind(Fn*& slot, const char* name)
    {
        slot = reinterpret_cast<Fn*>(symbol(name));
    }

    // Opens `file` and fills a new Table through `fill`. The table when the library and every
    // function it asks for are there; nullptr otherwise (logged once, nothing kept open).
    template <typename Table>
    static const Table* load(const char* file, const std::function<void(LibraryTable&, Table&)>& fill)
    {
        LibraryTable library(file);
        if (!library.isOpen()) {
            library.report();
            return nullptr;
        }
        auto* table = new Table();
        fill(library, *table);
        if (!library.complete()) {
            library.report();
            delete table;
            library.close();
            return nullptr;
        }
        return table; // kept, like the library, for the life of the process
    }

private:
    void* symbol(const char* name);
    void report() const;
    void close();

    const char* file_;
    void* handle_ = nullptr;
    QString error_;
};

// Binds the slot named like the function to the function of that name.
#define LIBRARY_FUNCTION(library, table, name) (library).bind((table).name, #name)
