// The data builder's writers (first build: none yet).
