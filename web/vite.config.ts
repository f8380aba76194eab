import { defineConfig } from 'vite';

// Preact through esbuild's automatic JSX runtime; the build lands in dist/, which the program
// serves.
export default defineConfig({
  esbuild: { jsx: 'automatic', jsxImportSource: 'preact' },
  build: { outDir: 'dist', emptyOutDir: true, chunkSizeWarningLimit: 5000 },
});
