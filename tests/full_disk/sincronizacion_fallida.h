// A disk whose sync fails: the test program's own fdatasync and fsync, which the durable writer
// calls in place of the C library's, fail with the chosen error while one is set and pass
// through to the C library otherwise. A tmpfs never fails a sync, and no other file system does
// on demand; this is the write-back error (EIO) a failing disk reports there.
#pragma once

/// From now on every fdatasync and fsync of this process fails with `error` (errno), until it
/// is called again with 0.
void fallarSincronizacion(int error);
