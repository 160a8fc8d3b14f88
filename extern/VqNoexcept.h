/* Declarations of our own libraries' exports end in VQ_NOEXCEPT: the C++ definitions promise
 * not to throw, and a C host sees plain declarations. */
#ifndef VQ_VQNOEXCEPT_H
#define VQ_VQNOEXCEPT_H

#ifdef __cplusplus
#define VQ_NOEXCEPT noexcept
#else
#define VQ_NOEXCEPT
#endif

#endif
