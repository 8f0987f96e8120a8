// Placeholder for the rank1 update kernels; replaced by their implementation.
