// Each view has its own address "#/" + name, so that back, forward and bookmarks work. The main
// area is empty at "#/".
import { useEffect, useState } from 'preact/hooks';

export function currentAddress(): string {
  return location.hash.replace(/^#\/?/, '');
}

export function go(address: string) {
  location.hash = '#/' + address;
}

export function useAddress(): string {
  const [address, setAddress] = useState(currentAddress());
  useEffect(() => {
    const changed = () => setAddress(currentAddress());
    window.addEventListener('hashchange', changed);
    return () => window.removeEventListener('hashchange', changed);
  }, []);
  return address;
}
