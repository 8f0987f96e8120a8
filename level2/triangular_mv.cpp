// Placeholder for the triangular mv kernels; replaced by their implementation.
