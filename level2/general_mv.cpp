// Placeholder for the general mv kernels; replaced by their implementation.
