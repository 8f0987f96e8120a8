// Placeholder for the symmetric rank update kernels; replaced by their implementation.
