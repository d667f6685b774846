// Loaded on demand, as a router loads a route.
export default function about() {
  return 'about';
}
