import "Controls"

// Numeric field for angles: it wraps at its bounds instead of stopping, and its faces stay
// enabled there.
SpinBoxBase {
    loop: true
}
