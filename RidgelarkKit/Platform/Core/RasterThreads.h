#pragma once
// Qt's raster painter splits large fills, image draws, conversions and scalings into pieces that
// it hands to the global thread pool, and waits for them. The panel's pictures are a few hundred
// pixels square, and it paints a new frame every 30 ms while it moves: waking a thread and
// handing the pieces back and forth cost more than drawing them on the painting thread. With this
// in effect Qt draws them where they are asked for.
//
// Qt GUI before 6.6 asks QThreadPool::globalInstance() for the pool each time, and treats "no
// pool" as "draw it here" (as it does while the application shuts down); the program answers that
// call itself: no pool for the code of Qt GUI, Qt Core's own pool for everyone else (the
// program's background jobs included). Later Qt GUI keeps a pool of its own and is left as it is.
namespace RasterThreads {

// Call before the application object. Whether Qt GUI's pieces are drawn where they are asked for.
bool paintInline();

} // namespace RasterThreads
