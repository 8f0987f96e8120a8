// Placeholder for the symmetric mv kernels; replaced by their implementation.
