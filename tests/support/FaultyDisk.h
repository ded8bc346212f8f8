#pragma once
// Stands in for the disk under SQLite while in scope: it becomes SQLite's default file
// layer, so every database opened meanwhile goes through it, and `fault` decides how the
// files of a database (main file, WAL, journal) misbehave. Root ignores file modes, so
// this is how the tests make a store read-only, full or failing.
#include <sqlite3.h>

#include <cerrno>

namespace testsupport {

class FaultyDisk {
public:
    enum class Fault {
        None,
        IoError,     // every write, truncate, sync and growth of the WAL index fails with a
                     // disk I/O error, as under a file size limit
        Full,        // every write fails with "database or disk is full"
        ReadOnly,    // the main file opens read-only, as a file the user may not write
        CannotOpen,  // the main database file cannot be opened at all
    };

    explicit FaultyDisk(Fault fault = Fault::None) {
        State& s = Shared();
        s.real = sqlite3_vfs_find(nullptr);
        s.fault = fault;
        s.vfs = *s.real;
        s.vfs.zName = "faulty-disk";
        s.vfs.szOsFile = static_cast<int>(sizeof(File)) + s.real->szOsFile;
        s.vfs.pNext = nullptr;
        s.vfs.xOpen = &Open;
        sqlite3_vfs_register(&s.vfs, 1);
    }
    ~FaultyDisk() {
        State& s = Shared();
        sqlite3_vfs_unregister(&s.vfs);
        sqlite3_vfs_register(s.real, 1);
    }
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    // Takes effect at once, also for files already open.
    void Set(Fault fault) { Shared().fault = fault; }

private:
    struct State {
        sqlite3_vfs vfs{};
        sqlite3_vfs* real = nullptr;
        sqlite3_io_methods methods{};
        Fault fault = Fault::None;
    };
    static State& Shared() {
        static State state;
        return state;
    }

    // Our file record, with the real layer's record right behind it.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
        bool faulty;  // a file of the database itself; temporary files never fail
    };
    static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
    static Fault FaultOf(sqlite3_file* f) { return reinterpret_cast<File*>(f)->faulty ? Shared().fault : Fault::None; }

    // Each failure leaves errno as the system would, for the reason SQLite reports.
    static int Fail(int rc, int err) {
        errno = err;
        return rc;
    }
    static int WriteFault(sqlite3_file* f) {
        switch (FaultOf(f)) {
        case Fault::IoError: return Fail(SQLITE_IOERR_WRITE, EIO);
        case Fault::Full: return Fail(SQLITE_FULL, ENOSPC);
        default: return SQLITE_OK;
        }
    }

    static int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        State& s = Shared();
        File* ours = reinterpret_cast<File*>(file);
        ours->base.pMethods = nullptr;
        ours->real = reinterpret_cast<sqlite3_file*>(ours + 1);
        const bool dbFile = (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL)) != 0;
        if (dbFile && s.fault == Fault::CannotOpen && (flags & SQLITE_OPEN_MAIN_DB)) return Fail(SQLITE_CANTOPEN, EACCES);
        int realFlags = flags;
        // As the file layer does for a file it may only read: open it read-only and say so.
        if ((flags & SQLITE_OPEN_MAIN_DB) && s.fault == Fault::ReadOnly && (flags & SQLITE_OPEN_READWRITE))
            realFlags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        const int rc = s.real->xOpen(s.real, name, ours->real, realFlags, outFlags);
        if (rc != SQLITE_OK) return rc;
        ours->faulty = dbFile;
        if (realFlags != flags && outFlags) *outFlags = realFlags;
        s.methods = MethodsLike(*ours->real->pMethods);
        ours->base.pMethods = &s.methods;
        return SQLITE_OK;
    }

    static sqlite3_io_methods MethodsLike(const sqlite3_io_methods& real) {
        sqlite3_io_methods m{};
        m.iVersion = real.iVersion;
        m.xClose = [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); };
        m.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), b, n, o); };
        m.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
            if (const int rc = WriteFault(f)) return rc;
            return Real(f)->pMethods->xWrite(Real(f), b, n, o);
        };
        m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
            if (FaultOf(f) == Fault::IoError) return Fail(SQLITE_IOERR_TRUNCATE, EIO);
            return Real(f)->pMethods->xTruncate(Real(f), size);
        };
        m.xSync = [](sqlite3_file* f, int flags) {
            if (FaultOf(f) == Fault::IoError) return Fail(SQLITE_IOERR_FSYNC, EIO);
            return Real(f)->pMethods->xSync(Real(f), flags);
        };
        m.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); };
        m.xLock = [](sqlite3_file* f, int lock) { return Real(f)->pMethods->xLock(Real(f), lock); };
        m.xUnlock = [](sqlite3_file* f, int lock) { return Real(f)->pMethods->xUnlock(Real(f), lock); };
        m.xCheckReservedLock = [](sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); };
        m.xFileControl = [](sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); };
        m.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
        m.xDeviceCharacteristics = [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); };
        if (real.iVersion >= 2) {
            m.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
                if (extend && FaultOf(f) == Fault::IoError) return Fail(SQLITE_IOERR_SHMSIZE, EFBIG);
                return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
            };
            m.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) { return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags); };
            m.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
            m.xShmUnmap = [](sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); };
        }
        if (real.iVersion >= 3) {
            m.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** out) { return Real(f)->pMethods->xFetch(Real(f), o, n, out); };
            m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), o, p); };
        }
        return m;
    }
};

} // namespace testsupport
