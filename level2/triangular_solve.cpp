// Placeholder for the triangular solve kernels; replaced by their implementation.
